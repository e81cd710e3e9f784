# The tools are run as built: twtexpack makes the packs twswarm takes.
add_dependencies(${name} twswarm twtexpack)

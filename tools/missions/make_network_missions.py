#!/usr/bin/env python3
"""Writes the network maps' missions (data/missions/mp_<map>/) as mission text from the table below.

  make_network_missions.py data/missions

Each map's mission flies over its level (the level's terrain, and its city and water where it has
them): sixteen player aircraft (entity 0 the host's Spitfire, 1-15 the joiners', every one
inactive until its machine's plane select spawns it at its side's start), the starts every mode
asks for (four free-for-all starts, eight team starts a side 1,200 apart, the Allies' first the
fight's, which the host takes, and two conquest starts a side), a depot a side (entities 16 and
17) that each side's conquest objective is to destroy, the match's ten-minute timer, which
fails it ("<MAP>_OUT_OF_TIME"), and the computer's flights (complex AI the host's machine owns):
an Allied raid of two Blenheims in a V (entities 18 and 19, squad 300) flying a route over the Axis
depot with a Hurricane escorting them (20), and two Bf109s of the Axis (21 and 22) sent against
the bombers (the Axis has no bomber of its own).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terrain"))
import make_level_heights  # noqa: E402

# map: level, its city and water names (the level's layout), the ground's height function, the
# fight's centre (x, y, z) over the level, the axis along which the sides face each other (the
# Allies' start at centre - axis, the Axis's at centre + axis), the script numbers' base, the
# out-of-time text. Every start keeps 200 or more above the ground (London's over the city, the
# sides along the Thames, Berlin's over the city and the Spree, Dover's over the cliffs, the Axis
# coming from the sea, the Alps' in the valley between the ranges).
MAPS = {
    "mp_london": ("london", "london", "london", make_level_heights.london_height, (0.0, 450.0, -2000.0),
                  (2500.0, 0.0), 6100, "The raiders are over the city"),
    "mp_dover": ("dover", "", "", make_level_heights.dover_height, (0.0, 600.0, -500.0), (0.0, -2500.0),
                 6200, "The convoy's cover is over"),
    "mp_alps": ("alps", "", "", make_level_heights.alps_height, (0.0, 2200.0, 0.0), (0.0, 3500.0),
                6300, "The pass is lost"),
    "mp_berlin": ("berlin", "berlin", "berlin", make_level_heights.berlin_height, (-600.0, 450.0, -1500.0),
                  (2500.0, 0.0), 6400, "The bombers got through"),
}

# Depots placed elsewhere than below their side's start: Dover's Axis start lies over the sea, its
# depot in the harbour cove behind the beach.
DEPOTS = {("mp_dover", "Axis"): (2500.0, 300.0), }

SPACING = 1200.0
# The raid's start lies this far across the fight's axis from the line between the sides.
ACROSS = 1500.0
# The computer's aircraft: record, entity, team, actor, model, logic, priority, offset from the
# raid's start (along x, up, along z for the bombers and the escort; from the Axis start for the
# fighters), health.
FLIGHTS = [("bomber1", 18, "Allies", 3, "Blenheim", "PilotLogic", None, (0.0, 0.0, 0.0), 300),
           ("bomber2", 19, "Allies", 3, "Blenheim", "PilotLogic", None, (-60.0, 0.0, -60.0), 300),
           ("escort", 20, "Allies", 1, None, "VeteranLogic", 511, (0.0, 60.0, -120.0), 200),
           ("bandit1", 21, "Axis", 2, None, "RookieLogic", 512, (0.0, 300.0, 0.0), 120),
           ("bandit2", 22, "Axis", 2, None, "RookieLogic", 512, (80.0, 300.0, 60.0), 120)]
TEAM_OFFSETS = [(0, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1)]


def vector(x, y, z):
    return f"{x:g},{y:g},{z:g}"


def spawner(pid, position, kind, teams):
    return (f"\t\t<AISpawner><PlacementID>{pid}</PlacementID><Position>{vector(*position)}</Position>"
            f"<SpawnType>{kind}</SpawnType><IsPlayerSpawner>True</IsPlayerSpawner>"
            f"<ValidForTeams>{teams}</ValidForTeams></AISpawner>")


def entity(name, kind, pid, position, team, actor, eid, status, extra=""):
    x, y, z = position
    return f"""<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="{name}" type="{kind}">
	<dbAttribute name="m_placementID" value="{pid}" />
	<dbAttribute name="m_status" value="{status}" />
	<dbAttribute name="position">
		<dbAttribute name="x" value="{x:g}" />
		<dbAttribute name="y" value="{y:g}" />
		<dbAttribute name="z" value="{z:g}" />
	</dbAttribute>
{extra}	<dbAttribute name="team" value="{team}" />
	<dbAttribute name="swarmActorID" value="{actor}" />
	<dbAttribute name="entityID" value="{eid}" />
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii") as out:
        out.write(text)


def folder(name):
    return f'<?xml version="1.0" encoding="us-ascii" ?>\n<dbFolder name="{name}" />\n'


def make(root, name):
    level, city, water, ground, centre, axis, script, out_of_time = MAPS[name]
    cx, cy, cz = centre
    ax, az = axis
    side_start = {"Allies": (cx - ax, cz - az), "Axis": (cx + ax, cz + az)}
    upper = name.upper()
    lines = []
    # Team starts: the Allies' first is the fight's centre (the host's), the others around the
    # sides' starts, 100 higher on the Axis side.
    pid = 410
    for team, height in (("Allies", cy), ("Axis", cy + 100.0)):
        sx, sz = side_start[team]
        for i, (dx, dz) in enumerate(TEAM_OFFSETS):
            place = (cx, cy, cz) if team == "Allies" and i == 0 else (sx + dx * SPACING, height, sz + dz * SPACING)
            lines.append(spawner(pid, place, "Team", team))
            pid += 1
        pid = 430
    # Free-for-all starts before and behind the fight, along the axis (along z on the levels whose
    # valleys and coasts run along z, along x on those whose rivers run east); the conquest starts
    # behind the depots.
    for i, (across, along) in enumerate(((-0.5, -2), (0.5, -2), (-0.5, 2), (0.5, 2))):
        dx, dz = (along, across) if abs(ax) > abs(az) else (across, along)
        lines.append(spawner(450 + i, (cx + dx * 2 * SPACING, cy, cz + dz * 2 * SPACING), "NonTeam",
                             "Allies,Axis,Hostile"))
    for i, team in enumerate(("Allies", "Axis")):
        sx, sz = side_start[team]
        for j in range(2):
            lines.append(spawner(460 + 2 * i + j, (sx + (j * 2 - 1) * SPACING * 0.5, cy + 200.0, sz), "Conquest", team))
    # The raid: its route from the bombers' start over the Axis depot and on past it; the escort's and
    # the fighters' priorities; a timer sets the bombers on their route once the mission runs.
    bx, bz, by = cx - ax * 0.5 + ACROSS * (az != 0.0), cz - az * 0.5 + ACROSS * (ax != 0.0), cy + 150.0
    dx, dz = DEPOTS.get((name, "Axis"), side_start["Axis"])
    route = [(bx + (dx - bx) * 0.5, bz + (dz - bz) * 0.5), (dx, dz), (dx + ax * 0.6, dz + az * 0.6)]
    for i, (wx, wz) in enumerate(route):
        link = f"<LinkToID>{i + 1}</LinkToID>" if i + 1 < len(route) else ""
        lines.append(f"\t\t<Waypoint><ID>{i}</ID><PlacementID>{600 + i}</PlacementID><Position>{vector(wx, by, wz)}"
                     f"</Position>{link}</Waypoint>")
    lines.append("\t\t<Squad><PlacementID>300</PlacementID><FormationType>V</FormationType><Members>18,19</Members></Squad>")
    lines.append("\t\t<AIEntityList><PlacementID>400</PlacementID><EntityList>18,19</EntityList></AIEntityList>")
    lines.append("\t\t<AIPriority><PlacementID>511</PlacementID><Type>Escort</Type><TargetType>Squad</TargetType>"
                 "<Target>300</Target><EscortType>Offset</EscortType><EscortOffset>0,60,-120</EscortOffset>"
                 "<StrategicValue>1</StrategicValue></AIPriority>")
    lines.append("\t\t<AIPriority><PlacementID>512</PlacementID><Type>Attack</Type><TargetType>EntityList</TargetType>"
                 "<Target>400</Target><StrategicValue>3</StrategicValue></AIPriority>")
    lines.append(f"\t\t<AITimer><PlacementID>471</PlacementID><Type>OnceOff</Type><TriggerTime>0.5</TriggerTime>"
                 f"<On_Trigger>--[[*{script + 2}*]] function On_Trigger_Bridge(count) "
                 f"MissionVars.route = Squad_ForceObjective(300, 0, 600, 70, 0, 0) end</On_Trigger></AITimer>")
    lines.append(f"\t\t<AITimer><PlacementID>470</PlacementID><Type>OnceOff</Type><TriggerTime>600</TriggerTime>"
                 f"<WarnTime>540</WarnTime><On_Trigger>--[[*{script + 1}*]] function On_Trigger_Bridge(count) "
                 f"Mission_Failed(\"{upper}_OUT_OF_TIME\") end</On_Trigger></AITimer>")
    lines.append(f"\t\t<AIPlayerObjective><PlacementID>480</PlacementID><State>Active</State><Priority>Primary</Priority>"
                 f"<Type>Attack</Type><Description>OBJ_{name}_axis_depot</Description><Entities>17</Entities>"
                 f"<Threshold>-1</Threshold></AIPlayerObjective>")
    lines.append(f"\t\t<AIPlayerObjective><PlacementID>481</PlacementID><State>Active</State><Priority>Primary</Priority>"
                 f"<Type>Attack</Type><Description>OBJ_{name}_allied_depot</Description><Entities>16</Entities>"
                 f"<Threshold>-1</Threshold></AIPlayerObjective>")
    layout = f'Mesh="{level}"' + (f' Cityscape="{city}"' if city else "") + (f' RoadRailWater="{water}"' if water else "")
    mission = f"""<?xml version="1.0" encoding="us-ascii" ?>
<!-- Written by tools/missions/make_network_missions.py: the network match over the map's level
     "{level}". Sixteen player aircraft (entity 0 the host's, 1-15 the joiners'), each mode's
     starts (team starts 410-417 and 430-437, free-for-all 450-453, conquest 460-463), a depot a
     side for the conquest objectives, the ten-minute timer that fails the match. -->
<Mission>
	<BaseTerrain {layout}/>
	<MissionInfo>
		<MissionName>IDS_{name}_title</MissionName>
		<Subtitle>IDS_{name}_brief</Subtitle>
		<PlayerGroundAvoidHeight>40</PlayerGroundAvoidHeight>
	</MissionInfo>
	<Placements>
{chr(10).join(lines)}
	</Placements>
</Mission>
"""
    base = os.path.join(root, name)
    write(os.path.join(base, name + ".xml"), mission)
    write(os.path.join(base, "english", name + ".csv"), f'key,value\n"{upper}_OUT_OF_TIME","{out_of_time}"\n'
          f'"OBJ_{name}_axis_depot","Destroy the Axis depot"\n"OBJ_{name}_allied_depot","Destroy the Allied depot"\n')
    database = os.path.join(base, "database")
    write(os.path.join(database, "_.folder.xml"), folder("missionData"))
    write(os.path.join(database, "entityData", "_.folder.xml"), folder("entityData"))
    write(os.path.join(database, "swarmActorsData", "_.folder.xml"), folder("swarmActorsData"))
    write(os.path.join(database, "swarmActorsData", "actors.db.xml"), """<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="actors" type="gfxSwarmActorIndex">
	<dbVector name="actorLists">
		<dbVectorElement index="0">
			<dbVector name="actors" size="4">
				<dbVectorElement><dbAttribute name="name" value="Spitfire" /><dbAttribute name="maxInstances" value="1" /><dbAttribute name="id" value="0" /></dbVectorElement>
				<dbVectorElement><dbAttribute name="name" value="Hurricane" /><dbAttribute name="maxInstances" value="8" /><dbAttribute name="id" value="1" /></dbVectorElement>
				<dbVectorElement><dbAttribute name="name" value="Bf109" /><dbAttribute name="maxInstances" value="16" /><dbAttribute name="id" value="2" /></dbVectorElement>
				<dbVectorElement><dbAttribute name="name" value="Blenheim" /><dbAttribute name="maxInstances" value="2" /><dbAttribute name="id" value="3" /></dbVectorElement>
			</dbVector>
		</dbVectorElement>
	</dbVector>
</dbNamedObject>
""")
    players = os.path.join(database, "entityData")
    for i in range(16):
        team = "Allies" if i % 2 == 0 else "Axis"
        sx, sz = (cx, cz) if i == 0 else side_start[team]
        actor = 0 if i == 0 else (1 if team == "Allies" else 2)
        record = "player" if i == 0 else f"joiner{i}"
        text = entity(record, "aiPlayerAircraftEntity", 100 + i, (sx, cy, sz), team, actor, i, "Inactive",
                      '\t<dbAttribute name="type" value="PlayerAircraft" />\n')
        write(os.path.join(players, record + ".db.xml"), text + '\t<dbAttribute name="maxHealth" value="100" />\n</dbNamedObject>\n')
    # The depots stand on the ground below the sides' starts.
    for i, team in enumerate(("Allies", "Axis")):
        sx, sz = DEPOTS.get((name, team), side_start[team])
        record = ("allied" if team == "Allies" else "axis") + "_depot"
        text = entity(record, "aiBuildingEntity", 116 + i, (sx, round(max(ground(sx, sz), 0.0), 1), sz), team, 0,
                      16 + i, "Active", '\t<dbAttribute name="type" value="Building" />\n')
        write(os.path.join(players, record + ".db.xml"),
              text + '\t<dbAttribute name="initialHealth" value="500" />\n'
              '\t<dbAttribute name="currentHealth" value="500" />\n'
              '\t<dbAttribute name="maxHealth" value="500" />\n</dbNamedObject>\n')
    # The computer's flights.
    for i, (record, eid, team, actor, model, logic, priority, (ox, oy, oz), health) in enumerate(FLIGHTS):
        sx, sy, sz = (bx, by, bz) if team == "Allies" else (side_start["Axis"][0], cy, side_start["Axis"][1])
        extra = '\t<dbAttribute name="type" value="ComplexAIAircraft" />\n'
        text = entity(record, "aiAircraftEntity", 118 + i, (sx + ox, sy + oy, sz + oz), team, actor, eid, "Active", extra)
        text += (f'\t<dbAttribute name="modelName" value="{model}" />\n' if model else "") + \
            f'\t<dbAttribute name="logicPropertiesID" value="{logic}" />\n' + \
            (f'\t<dbAttribute name="primaryPriority" value="{priority}" />\n' if priority else "") + \
            "".join(f'\t<dbAttribute name="{key}" value="{health}" />\n' for key in ("maxHealth", "initialHealth",
                                                                                  "currentHealth"))
        write(os.path.join(players, record + ".db.xml"), text + "</dbNamedObject>\n")


def main(arguments):
    if len(arguments) != 1:
        sys.exit("usage: make_network_missions.py <missions folder>")
    for name in MAPS:
        make(arguments[0], name)


if __name__ == "__main__":
    main(sys.argv[1:])

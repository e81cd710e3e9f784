TestFailed('only one')

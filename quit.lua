UpdateFor(1)
TestPassed('not reached')

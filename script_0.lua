TestPassed('a')
x = = 1

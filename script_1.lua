TestPassed('a')

error('broken')

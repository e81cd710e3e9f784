TestPassed('from included')

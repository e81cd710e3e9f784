int coGameMain(int, char**) { return 0; }

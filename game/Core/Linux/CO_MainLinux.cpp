int coGameMain(int, char**);
int main(int argc, char** argv) { return coGameMain(argc, argv); }

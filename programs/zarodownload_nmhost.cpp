// zarodownload-nmhost: the browsers' native-messaging host (nmhost/nmhost_main.h).
#include "nmhost/nmhost_main.h"

int main(int argc, char** argv) { return nmhost::main(argc, argv); }

// Lanternwick's entry (see Shell/AppMain.hpp).

#include "Lanternwick/Shell/AppMain.hpp"

int main(int argc, char** argv) { return lanternwick::runApp(argc, argv, nullptr); }

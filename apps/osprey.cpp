// Osprey: the KVD-738 program for MCS-51 microcontrollers.
#include "app_main.h"
#include "mcs51_table.h"

int main(int argc, char** argv) { return kvd::Run_Program(argc, argv, kvd::Osprey_Family()); }

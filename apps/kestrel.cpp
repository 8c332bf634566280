// Kestrel: the KVD-738 program for AVR microcontrollers.
#include "app_main.h"
#include "avr_table.h"

int main(int argc, char** argv) { return kvd::Run_Program(argc, argv, kvd::Kestrel_Family()); }

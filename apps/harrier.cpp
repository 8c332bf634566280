// Harrier: the KVD-738 program for I2C serial EEPROMs.
#include "app_main.h"
#include "eeprom_table.h"

int main(int argc, char** argv) { return kvd::Run_Program(argc, argv, kvd::Harrier_Family()); }

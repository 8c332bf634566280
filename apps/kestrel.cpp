// Kestrel: the KVD-738 program for AVR microcontrollers.
#include "app_main.h"
#include "avr_table.h"
#include "fuse_windows.h"

int main(int argc, char** argv)
{
    return kvd::Run_Program(argc, argv, kvd::Kestrel_Family(),
                            [](kvd::Main_Window& window) { window.Set_Fuse_Window_Opener(kvd::Open_Fuse_Window); });
}

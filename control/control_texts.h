// What the control port says: to its clients in replies and error lines, and to whoever
// starts a station with one. Each refusal names the fault, so that a client's author can
// put it right from the words alone.
#pragma once
#include <string>

namespace kvd::Control_Texts {

// The address and the token, before the port listens.
inline const std::string Bad_Address =
    "%1: not a control address: unix:PATH, HOST:PORT or PORT (an address, not a name; IPv6 in brackets)";
inline const std::string Needs_Token =
    "the control port on %1 can be reached from other machines: give --control-token FILE, a secret its clients "
    "send first";
inline const std::string Token_Unreadable = "the control token file %1 cannot be read: %2";
inline const std::string Token_Open = "the control token file %1 may be read by others (mode %2): make it its owner's alone (chmod 600)";
inline const std::string Token_Short = "the control token in %1 is shorter than %2 characters: make a random one";
inline const std::string Cannot_Listen = "the control port cannot listen on %1: %2";
inline const std::string Someone_Listens = "another program listens there";
inline const std::string Not_A_Socket = "a file that is not a socket is there";

// Station's options and what it says of its port.
inline const std::string Control_Option_Help =
    "Listen for a handler or a line's controller on ADDRESS: unix:PATH, HOST:PORT or PORT (on 127.0.0.1); an "
    "address other machines reach needs --control-token.";
inline const std::string Token_Option_Help =
    "A file holding a secret of at least 16 characters that every client of the control port sends first; only its "
    "owner may read it (chmod 600).";
inline const std::string Token_Needs_Control = "--control-token goes with --control";
inline const std::string Listening = "control port on %1";

// Lines that cannot be taken.
inline const std::string Not_Json = "not a JSON object: %1";
inline const std::string Not_An_Object = "not a JSON object, but a JSON %1";
inline const std::string Too_Long = "a line longer than %1 bytes: it is not read";
inline const std::string Needs_Id = "a request needs an \"id\", which its reply repeats";
inline const std::string Needs_Type = "a request needs a \"type\": %1";
inline const std::string Unknown_Request = "unknown request \"%1\": the requests are %2";
inline const std::string Missing_Field = "%1 needs \"%2\"";
inline const std::string Bad_Field = "\"%1\" must be %2";
inline const std::string Whole_Number = "a whole number";
inline const std::string Site_Number = "a site's number from 1 to %1";
inline const std::string Site_List = "a list of sites' numbers from 1 to %1";
inline const std::string A_Text = "a text that is not empty";
inline const std::string Crc_Digits = "8 hex digits";
inline const std::string Sha_Digits = "64 hex digits";
inline const std::string Out_Of_Range = "there is no site %1: the job's sites are 1 to %2";
inline const std::string No_Job_Sites = "there is no site %1: no job is open";

// The token.
inline const std::string Token_First = "the first line must carry the control port's token";
inline const std::string Token_Wrong = "the token is wrong";
inline const std::string Event_Refused = "control_refused";
inline const std::string Refused_Text = "a client of the control port at %1 was refused: %2";

// Control.
inline const std::string Other_Controls = "another client controls the station (%1, since %2): only it may %3";
inline const std::string No_Operator =
    "no operator: a start needs one, from the station's --operator or a request's \"operator\"";
inline const std::string Nothing_Started = "no site can start: each is working or taken out, or the lot has no room";
inline const std::string Controller_Stopped = "stopped by the controller at %1";

// Opening a job.
inline const std::string No_Image = "%1 programs no image: there is no CRC-32 or SHA-256 to compare";
inline const std::string Not_Pinned = "%1 pins no CRC-32 for its image";
inline const std::string Crc_Differs = "%1's image has CRC-32 %2, not the %3 expected: the job is not opened";
inline const std::string Sha_Differs = "%1's image %2 has SHA-256 %3, not the %4 expected: the job is not opened";
inline const std::string Image_Unreadable = "%1's image %2 cannot be read: %3";
inline const std::string Job_Unreadable = "%1 cannot be read: %2";

// Acts that have nothing to act on.
inline const std::string Not_Out = "site %1 is not taken out";
inline const std::string No_Alarm = "no alarm is raised";
inline const std::string Nothing_To_Stop = "no job is open";

// Chips asked for.
inline const std::string Chips_Forgotten =
    "the station keeps its last %1 chips, from %2 on; the log keeps every chip (kvd738 report)";

// A client that does not read what it is sent.
inline const std::string Not_Reading = "the client does not read what it is sent";

} // namespace kvd::Control_Texts

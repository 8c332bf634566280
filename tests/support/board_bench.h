// A program's logic wired to the in-process board model: the state, the panel, the
// dispatcher and a chip in the socket. The wire log is the oracle.
#pragma once
#include "board_model.h"
#include "dispatcher.h"
#include "model_link.h"
#include "recording_panel.h"

#include <string>
#include <vector>

namespace kvd::test {

struct Board_Bench {
    Board_Bench(const Device_Family& family, const std::string& chip, const std::string& part,
                sim::Board_Options options = {})
        : Model(*sim::Find_Chip(chip), options), Link(Model, &Panel),
          Dispatch(family, State, Link, Panel, Panel, Panel, &Panel)
    {
        Panel.Device_List_Text = part;
        Apply_Device(State, family.Table, part);
    }

    const std::vector<std::string>& Wire() const { return Link.Wire(); }
    // What a blank file's load leaves: every cell FF, something to program.
    void Load_Blank() { Fill_Buffer(State.Code_Buffer, "FF", 0, Buffer_Cells - 1); }
    Chip_Context Context() { return Dispatch.Context(); }
    // The wire with every run of one repeated line shown once, as "line x count".
    std::vector<std::string> Wire_Summary() const
    {
        std::vector<std::string> out;
        const auto& lines = Link.Wire();
        for (size_t i = 0; i < lines.size();) {
            size_t j = i;
            while (j < lines.size() && lines[j] == lines[i])
                ++j;
            out.push_back(j - i > 1 ? lines[i] + " x" + std::to_string(j - i) : lines[i]);
            i = j;
        }
        return out;
    }

    sim::Board_Model Model;
    Recording_Panel Panel;
    sim::Board_Model_Link Link;
    Program_State State;
    Dispatcher Dispatch;
};

using Lines = std::vector<std::string>;

} // namespace kvd::test

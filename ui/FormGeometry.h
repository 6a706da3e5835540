// Where the window opens, its size and every control's place in its parent,
// in logical pixels (Qt scales them on denser screens): the one home of the
// window's geometry, read by the window, its tests and the process tests'
// desktop.py, which parses the kControls rows below with a regular
// expression, so each row stays on one line in this form.
#pragma once

#include <stdexcept>
#include <string_view>

struct FormGeometry {
    static constexpr int kClientWidth = 224;
    static constexpr int kClientHeight = 221;
    static constexpr int kLeft = 387;
    static constexpr int kTop = 238;

    struct Place {
        std::string_view name;   // the control's object name
        std::string_view parent; // its parent's object name
        int left, top, width, height;
    };

    static constexpr Place kControls[] = {
        {"DataGroup", "ParPortDemo", 8, 0, 97, 209},  {"D0", "DataGroup", 8, 8, 65, 25},
        {"D1", "DataGroup", 8, 32, 81, 25},           {"D2", "DataGroup", 8, 56, 73, 25},
        {"D3", "DataGroup", 8, 80, 73, 25},           {"D4", "DataGroup", 8, 104, 73, 25},
        {"D5", "DataGroup", 8, 128, 73, 25},          {"D6", "DataGroup", 8, 152, 73, 25},
        {"D7", "DataGroup", 8, 176, 73, 25},          {"CtrlGroup", "ParPortDemo", 112, 0, 105, 113},
        {"Strobe", "CtrlGroup", 8, 16, 81, 17},       {"AUTOFXIN", "CtrlGroup", 8, 40, 89, 17},
        {"INIT", "CtrlGroup", 8, 64, 81, 17},         {"SLCTIN", "CtrlGroup", 8, 88, 89, 17},
        {"BitBtn1", "ParPortDemo", 128, 168, 81, 41},
    };

    // The place of the control named `name`; throws std::out_of_range for none.
    static constexpr const Place& of(std::string_view name)
    {
        for (const Place& place : kControls) {
            if (place.name == name)
                return place;
        }
        throw std::out_of_range("the window has no control of that name");
    }
};

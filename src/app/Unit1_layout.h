// The main window's controls as laid out: the rows TForm1 is built from, in
// the order they are made (which is also their stacking and tab order), each
// with the member of TForm1 that holds its control. The 128 harmonic boxes
// are made apart, from their numbering and columns.
#pragma once

#include <array>
#include <cstddef>
#include <variant>

#include "app/Unit1.h"
#include "ui/layout.h"

namespace brunsvoll {

// Where TForm1 keeps a control: a member of its own, or (kByNumber) the
// array entry of the number that ends its name, RadioButton[N] or
// CheckBox(N).
using Form1Member =
    std::variant<std::monostate, QLabel * TForm1::*, QLineEdit * TForm1::*, QPushButton * TForm1::*,
                 QGroupBox * TForm1::*, QRadioButton * TForm1::*, LogView * TForm1::*>;
inline constexpr std::monostate kByNumber{};

struct Form1Control {
  Form1Member member;
  ControlLayout layout;
};

// The parent name of the main window's client area.
inline constexpr char kForm1Client[] = "client";

namespace form1_layout {

using K = ControlKind;
constexpr int kAuto = kAutoSize;
constexpr const char* kClient = kForm1Client;

inline constexpr Form1Control kControls[] = {
    // Files and port.
    {&TForm1::Label1, {"Label1", K::kLabel, "asm file", 26, 24, kAuto, kAuto, kClient}},
    {&TForm1::Edit1,
     {"Edit1", K::kEdit, "D:\\temp\\quandor\\MIPS\\src\\test01.asm", 68, 21, 310, 21, kClient}},
    {&TForm1::Button1, {"Button1", K::kButton, "Open", 392, 19, 75, 25, kClient}},
    {&TForm1::Button2, {"Button2", K::kButton, "Convert to bin", 488, 19, 97, 25, kClient}},
    {&TForm1::Button3, {"Button3", K::kButton, "Send", 591, 19, 92, 25, kClient, false}},
    {&TForm1::Label2, {"Label2", K::kLabel, "bin file", 26, 51, kAuto, kAuto, kClient}},
    {&TForm1::Edit3,
     {"Edit3", K::kEdit, "D:\\temp\\quandor\\MIPS\\src\\test01.bin", 68, 48, 310, 21, kClient}},
    {&TForm1::Button8, {"Button8", K::kButton, "Open", 392, 50, 75, 25, kClient}},
    {&TForm1::Button9, {"Button9", K::kButton, "Send binary", 488, 50, 97, 25, kClient, false}},
    {&TForm1::Button10, {"Button10", K::kButton, "Display binary", 591, 50, 92, 25, kClient}},
    {&TForm1::Label3, {"Label3", K::kLabel, "COM port", 13, 78, kAuto, kAuto, kClient}},
    {&TForm1::Edit4, {"Edit4", K::kEdit, "COM7", 68, 75, 121, 21, kClient}},
    {&TForm1::Button4, {"Button4", K::kButton, "Connect", 216, 75, 75, 25, kClient}},
    // Reception and acquisition.
    {&TForm1::Button5, {"Button5", K::kButton, "Receive", 752, 19, 75, 25, kClient, false}},
    {&TForm1::Button6, {"Button6", K::kButton, "Start Acq", 752, 50, 75, 25, kClient, false}},
    {&TForm1::Button7, {"Button7", K::kButton, "Stop Acq", 833, 19, 75, 25, kClient, false}},
    {kByNumber, {"CheckBox1", K::kCheck, "Erase data", 840, 58, 81, 17, kClient}},
    // The picture box lies inside the log's area, beneath it: made first.
    {&TForm1::Image1, {"Image1", K::kImage, "", 312, 304, 105, 105, kClient}},
    // The log (one empty line), the status line and the window's actions.
    {&TForm1::Memo1, {"Memo1", K::kMemo, "\n", 26, 106, 695, 516, kClient}},
    {&TForm1::Edit2, {"Edit2", K::kEdit, "", 8, 628, 1026, 21, kClient}},
    {&TForm1::Button12, {"Button12", K::kButton, "Clear lines", 927, 50, 105, 25, kClient}},
    {&TForm1::Button18, {"Button18", K::kButton, "Graphical view", 928, 81, 98, 25, kClient}},
    {&TForm1::Button19, {"Button19", K::kButton, "Test", 943, 112, 75, 25, kClient}},
    // Twiddles, butterfly and 8-point.
    {&TForm1::Button11, {"Button11", K::kButton, "Calculate Twiddles", 928, 19, 105, 25, kClient}},
    {&TForm1::Edit5, {"Edit5", K::kEdit, "111", 751, 106, 82, 21, kClient}},
    {&TForm1::Label4, {"Label4", K::kLabel, " re1", 849, 109, kAuto, kAuto, kClient}},
    {&TForm1::Edit6, {"Edit6", K::kEdit, "11", 751, 128, 82, 21, kClient}},
    {&TForm1::Label5, {"Label5", K::kLabel, " im1", 850, 131, kAuto, kAuto, kClient}},
    {&TForm1::Edit7, {"Edit7", K::kEdit, "191", 751, 152, 82, 21, kClient}},
    {&TForm1::Label6, {"Label6", K::kLabel, " re2", 850, 155, kAuto, kAuto, kClient}},
    {&TForm1::Edit8, {"Edit8", K::kEdit, "91", 751, 176, 82, 21, kClient}},
    {&TForm1::Label7, {"Label7", K::kLabel, " im2", 850, 179, kAuto, kAuto, kClient}},
    {&TForm1::Edit9, {"Edit9", K::kEdit, "0", 751, 200, 82, 21, kClient}},
    {&TForm1::Label8, {"Label8", K::kLabel, " twr", 849, 203, kAuto, kAuto, kClient}},
    {&TForm1::Edit10, {"Edit10", K::kEdit, "1FFF", 751, 224, 82, 21, kClient}},
    {&TForm1::Label9, {"Label9", K::kLabel, " twi", 850, 222, kAuto, kAuto, kClient}},
    {&TForm1::Button13,
     {"Button13", K::kButton, "Calculate butterfly", 751, 251, 123, 25, kClient}},
    {&TForm1::Button17,
     {"Button17", K::kButton, "Calculate 8-point FFT", 880, 251, 146, 25, kClient}},
    // The 128-point workbench.
    {kByNumber, {"CheckBox13", K::kCheck, "Constant level", 1089, 507, 97, 17, kClient}},
    {kByNumber, {"CheckBox132", K::kCheck, "18 bit", 1241, 518, 97, 17, kClient}},
    {&TForm1::Label10, {"Label10", K::kLabel, "Normalization", 1243, 541, kAuto, kAuto, kClient}},
    {&TForm1::Edit11, {"Edit11", K::kEdit, "1", 1322, 538, 27, 21, kClient}},
    {&TForm1::GroupBox1, {"GroupBox1", K::kGroup, "Conversion type", 1273, 560, 106, 75, kClient}},
    {&TForm1::RadioButton8,
     {"RadioButton8", K::kRadio, "FFT", 19, 24, 46, 17, "GroupBox1", true, true}},
    {&TForm1::RadioButton9, {"RadioButton9", K::kRadio, "IFFT", 16, 47, 57, 17, "GroupBox1"}},
    // A frame only: the stage buttons are the client area's own children,
    // laid over it.
    {&TForm1::RadioGroup1,
     {"RadioGroup1", K::kGroup, "Stage to be displayed", 751, 527, 186, 96, kClient}},
    {kByNumber, {"RadioButton1", K::kRadio, "Stage1", 756, 544, 113, 17, kClient}},
    {kByNumber, {"RadioButton2", K::kRadio, "Stage2", 756, 560, 113, 17, kClient}},
    {kByNumber, {"RadioButton3", K::kRadio, "Stage3", 756, 576, 113, 17, kClient}},
    {kByNumber, {"RadioButton4", K::kRadio, "Stage4", 756, 592, 113, 17, kClient}},
    {kByNumber, {"RadioButton5", K::kRadio, "Stage5", 863, 544, 57, 17, kClient}},
    {kByNumber, {"RadioButton6", K::kRadio, "Stage6", 863, 560, 58, 17, kClient}},
    {kByNumber, {"RadioButton7", K::kRadio, "Stage7", 863, 576, 58, 17, kClient, true, true}},
    {kByNumber, {"CheckBox12", K::kCheck, "Round result", 943, 544, 97, 17, kClient}},
    {&TForm1::Button16,
     {"Button16", K::kButton, "Generate input for FFT/IFFT", 1046, 556, 176, 25, kClient}},
    {&TForm1::Button15,
     {"Button15", K::kButton, "Calculate FFT/IFFT/Input for IFFT", 1046, 587, 176, 25, kClient}},
    {&TForm1::Button14,
     {"Button14", K::kButton, "Generate sinX/cosX combination", 1046, 530, 176, 25, kClient}},
    {&TForm1::Label11,
     {"Label11", K::kLabel, "FFT must be calculated", 1076, 618, kAuto, kAuto, kClient}},
    {&TForm1::Label12, {"Label12", K::kLabel, "prior to IFFT", 1099, 637, kAuto, kAuto, kClient}},
};

template <std::size_t N>
constexpr std::array<ControlLayout, N> LayoutsOf(const Form1Control (&rows)[N]) {
  std::array<ControlLayout, N> layouts{};
  for (std::size_t i = 0; i < N; ++i) layouts[i] = rows[i].layout;
  return layouts;
}

}  // namespace form1_layout

// The rows with their members, and their layouts alone.
inline constexpr const auto& kForm1Rows = form1_layout::kControls;
inline constexpr auto kForm1Controls = form1_layout::LayoutsOf(kForm1Rows);

}  // namespace brunsvoll

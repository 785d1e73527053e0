#pragma once
// Where the 23 answers are typed on the form, in the order they are asked:
// the left column top to bottom, then the check boxes top to bottom.
#include <array>
#include <string_view>

namespace appform {

struct AnswerField {
  int row;
  int column;
  std::string_view label;  // the label on the form beside this place
};

inline constexpr std::array<AnswerField, 23> AnswerFields = {{
    {2, 18, "Alias(s):"},
    {3, 18, "Full Name:"},
    {4, 19, "D.O.B.:"},  // inside the template's bracket
    {5, 19, "Data Phone:"},  // inside the parenthesis
    {6, 19, "Voice Phone:"},
    {7, 18, "Street Address:"},
    {8, 18, "City:"},
    {9, 18, "Postal Code/Zip:"},
    {10, 18, "Prov./State:"},
    {11, 18, "Modem Type:"},
    {12, 18, "Other Groups:"},
    {16, 18, "Are You A SySop:"},
    {17, 18, "BBS Name:"},
    {18, 18, "BBS #:"},
    {2, 51, "[ ] Programming"},  // the middle cell of each box
    {3, 51, "[ ] Ansi Artist"},
    {4, 51, "[ ] Supplier"},
    {5, 51, "[ ] Couriering"},
    {6, 51, "[ ] Site"},
    {7, 51, "[ ] Cracker"},
    {8, 51, "[ ] Coder"},
    {9, 51, "[ ] PPE Programmer"},
    {10, 51, "[ ] Writer"},
}};

}  // namespace appform

// SPDX-License-Identifier: GPL-3.0-or-later
// A bare C++ program, the yardstick of the tool's start-up: it starts, loads
// the C++ runtime as every C++ program does (its streams), writes a line and
// ends.

#include <iostream>

int main() {
    std::cout << "bare\n";
    return std::cout ? 0 : 1;
}

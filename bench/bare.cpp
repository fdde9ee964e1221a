// SPDX-License-Identifier: GPL-3.0-or-later
// A bare C++ program, the yardstick of the tool's start-up: it starts, loads
// the C++ runtime as every C++ program does, writes a line and ends.

#include <cstdio>

int main() { return std::puts("bare") < 0; }

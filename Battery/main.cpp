// main.cpp - Battery, the battery logger: shows the battery's readings on a full-screen panel,
// refreshed on a timer, and logs them to "\My Documents" on request. One instance at a time: a
// second one brings the first to the front and ends.
#include "LoggerMain.h"

int main() { return battery::LoggerMain(1); }

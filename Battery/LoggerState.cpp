// LoggerState.cpp - the program's one state.
#include "LoggerState.h"

namespace battery {

LoggerState& State() {
  static LoggerState state;
  return state;
}

}  // namespace battery

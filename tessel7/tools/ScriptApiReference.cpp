// ScriptApiReference.cpp - writes the reference of the engine's script module (docs/script-api.md)
// from its binding tables: ScriptApiReference FILE.
#include <cstdio>
#include <fstream>

#include "tessel7/bindings/SwigReference.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ScriptApiReference FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << Tessel7ScriptReference();
  out.close();
  if (!out) {
    std::fprintf(stderr, "ScriptApiReference: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

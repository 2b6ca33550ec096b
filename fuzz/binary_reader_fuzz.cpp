// binary_reader_fuzz.cpp - libFuzzer target: arbitrary bytes as a binary scene file.
#include "SceneWalk.h"
#include "tessel7/scene/BinaryDeserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BinaryDeserializer reader;
  return fuzz::Run(reader, data, size);
}

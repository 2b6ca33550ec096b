// xml_reader_fuzz.cpp - libFuzzer target: arbitrary bytes as an XML scene file.
#include "SceneWalk.h"
#include "tessel7/scene/XmlDeserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XmlDeserializer reader;
  return fuzz::Run(reader, data, size);
}

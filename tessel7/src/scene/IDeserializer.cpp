// IDeserializer.cpp - the scene-file reader interface.
#include "tessel7/IDeserializer.h"

IDeserializer::~IDeserializer() = default;

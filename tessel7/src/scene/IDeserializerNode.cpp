// IDeserializerNode.cpp - the scene-file node interface.
#include "tessel7/IDeserializerNode.h"

IDeserializerNode::~IDeserializerNode() = default;

// BinaryDeserializer.cpp - reading a binary scene file whole and finding its top-level elements.
#include "tessel7/BinaryDeserializer.h"

#include <cstdlib>
#include <cstring>

#include "BinaryRecords.h"
#include "tessel7/FileStream.h"
#include "tessel7/PathHelpers.h"

BinaryDeserializer::BinaryDeserializer() : m_buffer(new BinarySceneBuffer) {}

BinaryDeserializer::~BinaryDeserializer() = default;

bool BinaryDeserializer::Load(const char16_t* path) {
  if (path == nullptr) return false;
  RemoveFileSpec(path, folder);
  m_buffer.reset(new BinarySceneBuffer);

  FileStream file;
  if (!file.Initialize(path)) return false;
  const int length = file.GetLength();
  if (length <= 0) return false;
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (block == nullptr) return false;
  m_buffer->stream.Adopt(block, length);
  if (file.Read(block, length) != length) {
    m_buffer->stream.Close();
    return false;
  }
  file.Close();
  return true;
}

bool BinaryDeserializer::LoadMemory(const void* bytes, int length) {
  m_buffer.reset(new BinarySceneBuffer);
  if (bytes == nullptr || length <= 0) return false;
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (block == nullptr) return false;
  std::memcpy(block, bytes, static_cast<size_t>(length));
  m_buffer->stream.Adopt(block, length);
  return true;
}

bool BinaryDeserializer::GetChild(uint32_t hash, DeserializerNodePtr& node) {
  return scene_records::GetChild(m_buffer->stream.GetBuffer(), m_buffer->stream.GetLength(), hash, m_buffer, folder,
                                 node);
}

bool BinaryDeserializer::GetRoot(DeserializerNodePtr&) { return false; }

bool BinaryDeserializer::GetChildren(uint32_t hash, DeserializerNodeList& nodes) {
  scene_records::AppendChildren(m_buffer->stream.GetBuffer(), m_buffer->stream.GetLength(), false, hash, m_buffer,
                                folder, nodes);
  return true;
}

bool BinaryDeserializer::GetAllChildren(DeserializerNodeList& nodes) {
  scene_records::AppendChildren(m_buffer->stream.GetBuffer(), m_buffer->stream.GetLength(), true, 0, m_buffer, folder,
                                nodes);
  return true;
}

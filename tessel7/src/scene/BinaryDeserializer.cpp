// BinaryDeserializer.cpp - reading a binary scene file whole and finding its top-level elements.
#include "tessel7/scene/BinaryDeserializer.h"

#include <cstring>

#include "BinaryRecords.h"
#include "luart/fastheap.h"
#include "SceneFile.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/PathHelpers.h"

// Holds a whole binary scene in one reference-counted buffer and hands out nodes over its
// top-level records. Load or LoadMemory fills the buffer, and the child lookups then scan it from
// the start on each call. Nodes share the buffer, so loading another scene swaps in a new one and
// leaves earlier nodes with the bytes they point into.
BinaryDeserializer::BinaryDeserializer() : m_buffer(new BinarySceneBuffer) {}

BinaryDeserializer::~BinaryDeserializer() = default;

namespace {

// Traces the first record that its parent can't hold: the scan stops there, so whatever follows
// it in the file is not seen.
void TraceDamage(const char16_t* path, const uint8_t* data, int32_t length) {
  scene_records::Damage damage;
  if (!scene_records::FindDamage(data, length, damage)) return;
  const char16_t* parent = damage.topLevel ? u"the file" : u"its element";
  // With 8 bytes left, the 12-byte header is cut short and its claimed size was never read. With
  // 20 left and a claimed size of 16, the record overruns the 8 bytes after its header.
  if (damage.cutShort)
    Debug::Trace(u"BinaryDeserializer::Load - %s: the record at byte offset %d is cut short: %s holds %d of its "
                 u"%d header bytes; nothing from there on is read \n",
                 path, damage.offset, parent, damage.left, scene_records::kHeaderSize);
  else
    Debug::Trace(u"BinaryDeserializer::Load - %s: the record at byte offset %d overruns its parent: it claims %d "
                 u"bytes of payload, %s holds %d after its header; nothing from there on is read \n",
                 path, damage.offset, damage.size, parent, damage.left - scene_records::kHeaderSize);
}

}  // namespace

bool BinaryDeserializer::Load(const char16_t* path) {
  if (path == nullptr) return false;
  RemoveFileSpec(path, folder);
  m_buffer.reset(new BinarySceneBuffer);

  scene_file::Bytes bytes;
  int length = 0;
  if (!scene_file::Read(path, u"BinaryDeserializer", bytes, length)) return false;
  // Damage is only traced; the load still succeeds.
  TraceDamage(path, bytes.get(), length);
  m_buffer->stream.Adopt(bytes.release(), length);
  return true;
}

bool BinaryDeserializer::LoadMemory(const void* bytes, int length) {
  m_buffer.reset(new BinarySceneBuffer);
  // The buffer is replaced before this check, so null or empty input also drops the previous
  // scene. The folder stays as it was.
  if (bytes == nullptr || length <= 0) return false;
  auto* block = static_cast<uint8_t*>(fast_malloc(static_cast<size_t>(length)));
  if (block == nullptr) return false;
  std::memcpy(block, bytes, static_cast<size_t>(length));
  TraceDamage(u"the bytes in memory", block, length);
  m_buffer->stream.Adopt(block, length);
  return true;
}

bool BinaryDeserializer::GetChild(uint32_t hash, DeserializerNodePtr& node) {
  return scene_records::GetChild(m_buffer->stream.GetBuffer(), m_buffer->stream.GetLength(), hash, m_buffer, folder,
                                 node);
}

// A scene may have several top-level elements, so no single root is offered and the argument stays
// untouched.
bool BinaryDeserializer::GetRoot(DeserializerNodePtr&) { return false; }

bool BinaryDeserializer::GetChildren(uint32_t hash, DeserializerNodeList& nodes) {
  scene_records::AppendChildren(m_buffer->stream.GetBuffer(), m_buffer->stream.GetLength(), false, hash, m_buffer,
                                folder, nodes);
  // True even when nothing matched; callers must look at the list, which is appended to.
  return true;
}

bool BinaryDeserializer::GetAllChildren(DeserializerNodeList& nodes) {
  scene_records::AppendChildren(m_buffer->stream.GetBuffer(), m_buffer->stream.GetLength(), true, 0, m_buffer, folder,
                                nodes);
  return true;
}

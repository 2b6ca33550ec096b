// ResourceCache.h - the process-wide cache of GL textures loaded from files, shared by path.
// Sprites and texture stages ask it for the texture of a path; it answers from its table while the
// texture is alive somewhere and otherwise loads the file through an Image. The table holds weak
// references keyed by the upper-cased path, so it keeps no texture alive, except the persistent
// ones it holds itself. A file that fails is remembered with its size and modification time (or its
// absence) and is not read again until they change, so a sprite asking at every frame neither
// decodes nor traces it again, while a file written later (a thumbnail, say) is still picked up.
// A picture the memory ceiling refused (or the process had no memory for) is no broken file: it is
// remembered with the sum held and the limit as they were, and read again once the scene holds less
// or may hold more. The failures remembered are bounded (kFailuresKept paths, kFailureUnitsKept
// UTF-16 units of path in all): past either, the oldest failure is forgotten, and its file is read
// again when asked for.
// Drawing asks for its pictures within the frame (Asking::ForFrame; the rendering pass marks each
// frame with BeginFrame): a failed picture is looked at again at most once a frame, however many
// sprites name it, and pictures are loaded (read, decoded, uploaded) on the drawing thread only
// while the frame's decode budget (kDecodeBudget unless set) is not spent. The budget counts work,
// not time: each load counts kLoadCost and the bytes it worked through (Image::LoadBytes: the memory
// its decode held, or the file it read), so which frame a picture comes in depends on the scene
// alone, the same on every machine and in every run (a replay draws the same frames). A load is
// never cut off: the frame's first always starts, and the last may end past the budget. A picture
// asked for once the budget is spent waits (Outcome::Waiting: nothing is read) and comes in a later
// frame, so a scene of many pictures shows them over several frames. A script's ask (Asking::Now)
// is answered at once; made while a frame draws, its load counts in that frame's budget.
// Drawing that maps texture coordinates into atlas cells (sprites) may ask for a picture's place in
// the cache's texture atlas instead: a picture of at most 256 x 256 texels (not a compressed
// texture) is then a cell of a page shared with other small pictures, while batching is on
// (QuadBatch); larger pictures get their own texture all the same. Cells and textures of their own
// are kept apart: one path may have both. Texts place their bitmaps in the same atlas. What the
// atlas holds is in the cache's figures; its pages go as their last pictures do.
// UI thread only (texture creation is GL work); no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/scoped_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/render/TextureResource.h"

namespace tessel7 {

class Image;
class TextureAtlas;

class TESSEL7_API ResourceCache {
 public:
  // The singleton, made on the first call.
  static ResourceCache& Instance();
  // Deletes the singleton (releasing the persistent textures); a later Instance makes a new one.
  static void Destroy();

  ~ResourceCache();
  ResourceCache(const ResourceCache&) = default;
  ResourceCache& operator=(const ResourceCache&) = default;

  // What FindTexture found: a texture; a failure to trace; the failure remembered for a file that
  // has not changed since it failed, or a refusal for memory while memory does not allow more
  // (nothing was read, and the caller traced it already); or, for a frame, a picture that waits for
  // a later frame's decode budget (nothing was read).
  enum class Outcome { Texture, Failed, StillFailing, Waiting };
  // Who asks: a script or the scene, answered at once; or the drawing of a frame.
  enum class Asking { Now, ForFrame };
  // Where a picture's texture lies: a texture of its own, or a cell of the atlas when it suits it.
  enum class Placement { OwnTexture, Atlas };
  // What the cache holds in its atlas: the pages, the bytes of their texels, the pictures in them.
  struct Figures {
    size_t atlasPages = 0;
    size_t atlasBytes = 0;
    size_t atlasPictures = 0;
    size_t failures = 0;  // the failed paths remembered
    uint64_t fileLooks = 0;  // the looks at files (their size and time) so far
    uint64_t loads = 0;      // the pictures read and decoded so far, whether they made a texture or not
  };
  static constexpr size_t kFailuresKept = 4096;
  static constexpr size_t kFailureUnitsKept = size_t(1) << 20;
  // The work a frame may spend loading pictures on the drawing thread, unless set, in bytes of
  // decode: 16 MiB, about 50 ms of decoding on a phone-class processor (some two megapixels).
  static constexpr uint64_t kDecodeBudget = uint64_t{16} << 20;
  // What each load counts besides its bytes (finding, opening and reading the file, making the
  // texture): a frame loads at most 256 small pictures.
  static constexpr uint64_t kLoadCost = uint64_t{64} << 10;
  // Sets the budget for the whole process (0: no bound, every picture loads as it is asked for).
  static void SetDecodeBudget(uint64_t bytes);

  // The texture of a file: the live one of the same path (without regard to case) and placement,
  // else a new one loaded through an Image. False, and no entry, when the file can't be made into
  // a texture.
  bool GetTexture(Bstrlib::BString path, boost::shared_ptr<TextureResource>& texture,
                  Placement placement = Placement::OwnTexture);
  // The same, telling a new failure from a remembered one, and for a frame a picture that waits.
  Outcome FindTexture(Bstrlib::BString path, boost::shared_ptr<TextureResource>& texture,
                      Placement placement = Placement::OwnTexture, Asking asking = Asking::Now);
  // A frame begins: its decode budget is whole again, and failed pictures may be looked at again.
  void BeginFrame();
  // A cell of the atlas for a text's 5-6-5 bitmap of textureWidth x textureHeight texels (rows
  // `pitch` texels apart), of which the text's drawing reads the top-left width x height; null when
  // batching is off or the atlas can't take it (the text then makes a texture of its own).
  boost::shared_ptr<TextureResource> PlaceBitmap(const uint16_t* bitmap, int pitch, int textureWidth,
                                                 int textureHeight, int width, int height);
  Figures GetFigures() const;
  // Forgets the entries of textures that nobody holds any more.
  void GarbageCollect();
  // Loads the texture and holds it until the cache is destroyed.
  bool AddPersistentTexture(const Bstrlib::BString& path);

 protected:
  ResourceCache();

 private:
  struct PathHash {
    size_t operator()(const Bstrlib::BString& path) const;
  };

  // A file as it was when it failed: its size and modification time, or that it was missing.
  struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;
    bool operator==(const FileStamp& other) const;
    static FileStamp Of(const Bstrlib::BString& path);
  };

  struct Failure {
    Bstrlib::BString path;
    FileStamp stamp;
    // Refused for memory: the sum held before the load and the limit, in place of a stamp.
    bool forMemory = false;
    size_t heldBefore = 0;
    size_t limit = 0;
    mutable uint64_t lookedAt = 0;  // the frame of the last look
  };
  // Found by path; the oldest first.
  using Failures = boost::multi_index_container<
      Failure, boost::multi_index::indexed_by<
                   boost::multi_index::hashed_unique<
                       boost::multi_index::member<Failure, Bstrlib::BString, &Failure::path>, PathHash>,
                   boost::multi_index::sequenced<>>>;

  using Table = std::unordered_map<Bstrlib::BString, boost::weak_ptr<TextureResource>, PathHash>;
  // A new texture of the loaded picture: a cell of the atlas when asked for and it suits it.
  bool MakeTexture(Image& image, const Bstrlib::BString& key, bool atlas, boost::shared_ptr<TextureResource>& out);
  // Whether a failure remembered is still one now (a look at its file, or at the memory held).
  bool StillFails(const Failure& failure, FileStamp& stamp);
  // Remembers the path's failure (anew when it was remembered), forgetting the oldest past the bounds.
  void RememberFailure(Failure failure);
  FileStamp LookAt(const Bstrlib::BString& path);
  void ForgetFailure(Failures::iterator failure);

  Table m_textures;
  Table m_placed;  // the textures handed out for the atlas placement, cells or not
  std::shared_ptr<TextureAtlas> m_atlas;
  Failures m_failures;
  size_t m_failureUnits = 0;  // of the paths in m_failures
  uint64_t m_frame = 1;
  uint64_t m_decodeSpent = 0;  // by the frame under way's loads
  uint64_t m_fileLooks = 0;
  uint64_t m_loads = 0;
  std::vector<boost::shared_ptr<TextureResource>> m_persistent;

  static boost::scoped_ptr<ResourceCache> m_Instance;
};

}  // namespace tessel7

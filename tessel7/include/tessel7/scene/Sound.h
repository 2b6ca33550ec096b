// Sound.h - a node that plays a sound file while it is loaded ("Sound").
// The sound plays from the update in which the node enters its frame span until it leaves the span
// or is detached; a node whose "Visible" is false when it loads stays silent. Changing
// "Sound File" while loaded plays the new file from its start. "Volume" and "Balance" are stored
// only: playback does not use them. Sounds go through the platform's sound service; a file it can't
// open plays nothing, silently. Scripts see the node as an asset with Play and Stop.
#pragma once

#include "platform/sound.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/scene/FilepathProperty.h"
#include "tessel7/scene/FixedProperty.h"
#include "tessel7/scene/Node.h"

namespace tessel7 {

class TESSEL7_API Sound : public Node {
 public:
  Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
  ~Sound() override;

  static const char16_t* GetType() { return u"Sound"; }

  void OnLoad() override;
  void OnUnload() override;
  ostrim::SwigScriptObject CreateScriptObject() override;

  // Plays the opened sound again from its start; false when none is open or it did not start.
  bool Play();
  // Stops every sound of the process; false when this node has no opened sound or the stop
  // failed.
  bool Stop();

  FilepathProperty& GetSoundFile() { return m_SoundFile; }
  FixedProperty& GetVolume() { return m_Volume; }
  FixedProperty& GetBalance() { return m_Balance; }
  // The sound opened last; null when none is open.
  platform::sound::Handle GetHandle() const { return m_hSound; }

  static SwigTypeInfo* s_pvSwigType;

 private:
  // Opens and plays the file in place of the sound open so far; nothing for an empty path or while
  // "Visible" is false.
  void PlayFile(const Bstrlib::BString& path);
  void CloseSound();

  FilepathProperty m_SoundFile;
  FixedProperty m_Volume;
  FixedProperty m_Balance;
  platform::sound::Handle m_hSound = nullptr;
};

}  // namespace tessel7

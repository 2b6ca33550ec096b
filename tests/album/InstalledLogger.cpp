// InstalledLogger.cpp - the album's logger set up for a test.
#include "InstalledLogger.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/text.h"

namespace albumtest {

void SeedVendorKey() {
  platform::registry::Key key = nullptr;
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::kLocalMachine, u"SOFTWARE\\Quenro", &key),
            platform::registry::kSuccess);
  platform::registry::CloseKey(key);
}

std::u16string TestProgramTitle() { return u"album_A3"; }

InstalledLogger::InstalledLogger() {
  // The key has to exist before Initialize looks for it; the registry and the output capture are
  // already up, being declared before the logger.
  SeedVendorKey();
  EXPECT_TRUE(m_logger.Initialize());
  EXPECT_EQ(m_logger.RegisterZone(73, u"Photo", u".\\PictoriumServiceDllMain", 28), 1);
  g_DebLogger = &m_logger;
}

// Runs before the members are destroyed, so the global never points at a dead logger.
InstalledLogger::~InstalledLogger() { g_DebLogger = nullptr; }

bool InstalledLogger::HasRecord(const std::string& text) const {
  // The closing newline ties the text to the record's end, so a mere beginning doesn't match.
  return m_output.Contains("[A][R][" + platform::Utf16ToUtf8(TestProgramTitle()) + "][Photo]" + text + "\n");
}

}  // namespace albumtest

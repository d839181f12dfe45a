#include "gui/text.h"

#include <gtest/gtest.h>

#include <QFile>

#include "base/cp932.h"
#include "platform/paths.h"

// Names and texts as Qt holds them: what the user sees and what comes back.
TEST(Text, NamesAndTextsComeBackThroughQt) {
  struct Case {
    std::string bytes;  // a file system name or a typed text
    QString seen;
  } cases[] = {
      {"/home/josé/写真😀.jpg", QStringLiteral("/home/josé/写真😀.jpg")},
      {"𠮷野家 残り%d日", QStringLiteral("𠮷野家 残り%d日")},
      {"caf\xE9.jpg", QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".jpg")},
      {"a\tb", QStringLiteral("a\tb")},
  };
  for (const auto& c : cases) {
    const std::string cp932 = platform::system_name(c.bytes);
    EXPECT_EQ(gui::qstr(cp932), c.seen) << c.bytes;
    EXPECT_EQ(gui::sjstr(c.seen), cp932) << c.bytes;
    EXPECT_EQ(gui::file_name(c.seen), cp932) << c.bytes;
  }
  // A name Qt read from the file system (a drop, a dialog) names the same file.
  const QByteArray name("/p/josé 写真😀/café.jpg");
  EXPECT_EQ(platform::fs_name(gui::file_name(QFile::decodeName(name))), name.toStdString());
  EXPECT_EQ(gui::sjstr(QStringLiteral("表示")), base::sj("表示"));
}

/*
 * Loads two JPEG files into one picture control, one after the other, and checks the day it
 * reports after each. The dated file comes first, because only then does the undated one show that
 * an old day is dropped.
 */
#include "gui/picture_control.h"

#include <gtest/gtest.h>

#include <QTest>
#include <exception>
#include <optional>
#include <string>

#include "support/pictures.h"
#include "support/test_support.h"

// The control keeps the day of the picture it shows: a new picture's replaces it with its size,
// none included.
TEST(PictureControl, KeepsTheDayTheShownPictureWasTaken) {
  const testing_support::TempDir dir;
  const std::string jpeg = fixtures::make_jpeg({}, fixtures::gradient(32, 24));
  testing_support::write_file(
      dir.file("dated.jpg"),
      fixtures::with_exif(jpeg, fixtures::tiff_block(true, {fixtures::tiff_text(0x0132, "2021:01:02 03:04:05")})));
  testing_support::write_file(dir.file("plain.jpg"), jpeg);
  gui::PictureControl control(nullptr);
  bool loaded = false;
  std::exception_ptr failure;
  // Loading ends in this callback; a null exception pointer means success.
  control.OnLoaded = [&](std::exception_ptr e) { loaded = true, failure = e; };
  const struct {
    const char* file;
    std::optional<picture::DateTaken> expected;
  } shown[] = {{"dated.jpg", picture::DateTaken{2021, 1, 2}}, {"plain.jpg", std::nullopt}};
  for (const auto& s : shown) {
    // Without this reset the second wait would end at once on the first file's flag.
    loaded = false;
    control.LoadFromFile(dir.file(s.file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000)) << s.file;
    ASSERT_FALSE(failure) << s.file;
    EXPECT_EQ(control.DateTaken(), s.expected) << s.file;
  }
}

// What the picture window and options dialog tests share: a settings holder with the first
// start's texts, a folder for the pictures, and the picture window over the holder, its
// first tick held so that each test runs the steps it needs itself.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "gui/text.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/pictures.h"
#include "support/test_support.h"
#include "ui/formImage.h"

namespace testing_support {

class PictureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    holder.ImageFolder = dir.path();
    holder.LabelText = base::sj("残り%d日");
    holder.MessageText = base::sj("当日");
    holder.PastMessageText = base::sj("%d日経過");
    holder.MemorialDate.SetDate(36291);  // ten days after the fixed "now"
    holder.AutoChangeInterval = 30;
    form = std::make_unique<TImageForm>(&holder);
    ImageForm = form.get();
    form->Timer->SetEnabled(false);
  }
  void TearDown() override {
    form.reset();
    ImageForm = nullptr;
  }

  // Waits until no picture is on its way; the failure report that its end showed, if any, is
  // closed and its text (CP932) returned.
  std::string settle() {
    std::string report;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&report] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        report = gui::sjstr(box->text());
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(5);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->loading_picture(); }, 20000));
    return report;
  }

  // A grey BMP or a gradient JPEG of w x h in the test's folder; its path.
  std::string picture(const std::string& name, int w, int h) {
    write_file(dir.file(name), fixtures::grey_bmp(w, h));
    return dir.file(name);
  }
  std::string jpeg_picture(const std::string& name, int w, int h) {
    write_file(dir.file(name), fixtures::make_jpeg({.width = w, .height = h}, fixtures::gradient(w, h)));
    return dir.file(name);
  }

  TempDir dir;
  FakeSystem sys;  // 1 May 1999 (36281), 10:00
  TMainForm holder;
  RecordingWarnings warnings;
  HolderScope uses_holder{holder, &warnings};
  std::unique_ptr<TImageForm> form;
};

}  // namespace testing_support

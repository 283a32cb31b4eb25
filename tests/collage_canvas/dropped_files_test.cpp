// The local paths of a drop and the picture kinds it takes.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "app/shared/dropped_files.h"

namespace {

TEST(DroppedFiles, KeepsLocalPathsInOrderAndAcceptsPictureKindsInAnyCase) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/a/one.JPG"), QUrl("https://example.com/x.png"), QUrl::fromLocalFile("/b/two.txt"),
                QUrl::fromLocalFile("/c.d/three"), QUrl("file:///e/album/"), QUrl::fromLocalFile("/f/moving.gif")});
  const QStringList paths = DroppedFiles::localPaths(&data);
  // A folder's URL ending in a slash still gives the folder's name.
  EXPECT_EQ(paths, (QStringList{"/a/one.JPG", "/b/two.txt", "/c.d/three", "/e/album", "/f/moving.gif"}));
  EXPECT_EQ(DroppedFiles::acceptedPictures(paths), (QStringList{"/a/one.JPG", "/f/moving.gif"}));
  EXPECT_EQ(DroppedFiles::notTaken(paths), (QStringList{"/b/two.txt", "/c.d/three", "/e/album"}));
  EXPECT_TRUE(DroppedFiles::localPaths(nullptr).isEmpty());

  // Every kind the upload dialog offers.
  for (const char* name :
       {"p.jpg", "p.jpeg", "p.png", "p.gif", "p.tiff", "p.tif", "p.bmp", "p.webp", "p.HEIC", "a.b.Png", "P.GIF"}) {
    EXPECT_TRUE(DroppedFiles::isAcceptedPicture(name)) << name;
  }
  for (const char* name : {"p.pdf", "png", "p.png.txt", "p.svg", ""}) {
    EXPECT_FALSE(DroppedFiles::isAcceptedPicture(name)) << name;
  }
}

}  // namespace

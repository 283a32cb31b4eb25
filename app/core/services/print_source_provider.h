// The print engine's prepared print sources (optimised and fast-baked copies
// of the photos). So far only the warm-up that the photo list starts.
#pragma once

#include <QObject>
#include <QStringList>

class PrintSourceProvider : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~PrintSourceProvider() override = default;

  // Queues the photos for background fast baking at `maxEdge` pixels on their
  // longest edge. Virtual so that tests can observe the calls.
  virtual void warmFastBake(const QStringList& paths, int maxEdge = 2560);
};

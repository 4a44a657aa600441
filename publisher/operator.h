// Whom a release run answers to. The operator sees the one message of a run
// and is told, in one line each, why any step failed. The programs answer
// through the message box, standard error and the log; tests record what
// they get.
#ifndef RANVIK_PUBLISHER_OPERATOR_H_
#define RANVIK_PUBLISHER_OPERATOR_H_

#include <cstdint>

#include "platform/status.h"

namespace ranvik {

class Operator {
 public:
  virtual ~Operator() = default;

  // Is told the version of the dropped database once it has been read as
  // one, so that the answer can name the release.
  virtual void NoteVersion(uint32_t version) { (void)version; }

  // Is told of each generator that the run started (in a dry run: would
  // start), by the pair of versions of the patch that it makes.
  virtual void NoteGenerator(uint32_t olderVersion, uint32_t newerVersion) {
    (void)olderVersion;
    (void)newerVersion;
  }

  // Shows one of the messages of messages.h under their caption and returns
  // the message's result: 1 once it has been closed, 0 when it could not be shown.
  virtual int ShowMessage(const char* gbkText) = 0;

  // Tells why a step failed: `step` is what the run could not do ("cannot
  // publish"), `failure` names the file and the system's reason.
  virtual void ReportFailure(const char* step, const Status& failure) = 0;
};

}  // namespace ranvik

#endif  // RANVIK_PUBLISHER_OPERATOR_H_

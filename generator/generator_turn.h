// A Difforge run's place among the generators of its program folder.
//
// A release starts one generator per listed version, all at once, and each
// needs the memory of its two databases and of the compressor. So they take
// turns: at most one generator per processor works at a time, holding one of
// that many lock files in the program folder (see program_folder.h), and the
// others wait without having read anything. The turn is the system's file
// lock, so it is given back also when a generator is killed.
//
// A run between two archives of the folder's dat/ holds the lock file of
// their pair (program_folder.h) from before its turn to its end: another run
// of the same pair waits for it, and the operator's tools see the patch
// being made.
//
// When the run is done, its outcome goes to the program folder's log: the two
// databases and whether a patch was written, or why not. A run that
// cannot take a turn (no program folder, lock files that cannot be made) goes
// on without one, and the log tells why; one that waited its patience for a
// turn while every one stayed held gives up, and the log tells that. One
// object per process.
#ifndef RANVIK_GENERATOR_GENERATOR_TURN_H_
#define RANVIK_GENERATOR_GENERATOR_TURN_H_

#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/status.h"

namespace ranvik {

class GeneratorTurn {
 public:
  // Waits for a turn. `arguments` as the command line gives them, the two
  // databases' paths first after the program.
  explicit GeneratorTurn(const std::vector<std::u16string>& arguments);
  GeneratorTurn(const GeneratorTurn&) = delete;
  GeneratorTurn& operator=(const GeneratorTurn&) = delete;

  // Ok unless the run waited for a turn in vain and must give up; why then.
  Status CanWork() const;

  // Logs the outcome of the run (ok when the patch was written, else why
  // not), then gives the turn back.
  void Finish(const Status& outcome);

 private:
  std::string record_;          // the log line so far: the program and its databases
  std::u16string programFolder_;  // empty when the program's folder is unknown
  Status taken_;                // why no turn was taken, if none was
  platform::FileLock pair_;  // of the patch's versions (format/program_folder.h), held first
  platform::FileLock turn_;
};

}  // namespace ranvik

#endif  // RANVIK_GENERATOR_GENERATOR_TURN_H_

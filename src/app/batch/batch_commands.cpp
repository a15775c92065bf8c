// The batch command table (see batch_command.h for how to add one).
#include "app/batch/batch_command.h"

const std::vector<TBatchCommand>& BatchCommands() {
  static const std::vector<TBatchCommand> commands = {};
  return commands;
}

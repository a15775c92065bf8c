// The batch command table (see batch_command.h for how to add one).
#include "app/batch/batch_command.h"

TBatchCommand AlignCommand();
TBatchCommand ShiftCommand();
TBatchCommand InfoCommand();
TBatchCommand ExportGpxCommand();

const std::vector<TBatchCommand>& BatchCommands() {
  static const std::vector<TBatchCommand> commands = {
      AlignCommand(),
      ShiftCommand(),
      InfoCommand(),
      ExportGpxCommand(),
  };
  return commands;
}

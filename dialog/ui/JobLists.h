#pragma once

// Redraws the input list, the output list or both from the job table, row i
// showing job i.
void RefreshJobLists(bool refreshInputs, bool refreshOutputs);

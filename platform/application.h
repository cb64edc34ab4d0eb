#pragma once
// (written by the agent-entry work)

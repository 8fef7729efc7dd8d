// Fixture: a sender declared on the shared level.
#pragma once

int SendNote(int value);
int NoteCount();

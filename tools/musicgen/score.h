// The readable note form the game's music is written in, and its parser.
//
// A score is plain text. '#' at the start of a line or after a blank starts a
// comment. Directives:
//   title TEXT            the track's title (goes into the Ogg comments)
//   tempo BPM             quarter notes per minute
//   beats N               quarter notes per bar; every '|' checks the bar's length
//   reverb AMOUNT         0..1, how much room the whole track gets
//   voice NAME INSTRUMENT [vol=0.3] [pan=0] [oct=4] [style=notes] [step=e] [fill=0] [rev=0.3]
// Lines after a voice line are that voice's music, tokens separated by blanks:
//   c4:q  eb5:e.  f#:h    a note: letter, optional '#' or 'b', optional octave
//                         (the voice's oct when left out), ':' and a duration
//   [c4 e4 g4]:w          several notes at once
//   @Am:h  @G7:w  @F/C:h  a chord symbol, played as the voice's style says:
//                         block (held), arp (broken up and down), bass (root and
//                         fifth in turn), alberti (low-high-middle-high); the
//                         part after '/' is the bass note
//   r:q                   a rest
//   k s h o t c           drum hits for the instrument "kit": kick, snare,
//                         closed and open hat, wood tick, clap
//   { ... }*N             the tokens in braces, N times
//   |                     a bar line
// Durations: w h q e s (4, 2, 1, 1/2, 1/4 beats), a trailing '.' adds half,
// a trailing 't' makes a triplet (2/3); or a plain number of beats. A trailing
// '!' on a token accents it. A voice with fill=1 repeats to the track's length;
// every other voice must be exactly as long as the longest one.
#pragma once

#include <string>
#include <vector>

namespace musicgen {

enum class Drum { None, Kick, Snare, HatClosed, HatOpen, Tick, Clap };

// One sounding event.
struct Note {
  double start = 0;         // beats from the start of the track
  double length = 0;        // beats
  int midi = 0;             // MIDI note number (60 = middle C); unused for drums
  Drum drum = Drum::None;   // the drum hit, or None for a pitched note
  double velocity = 1.0;    // 1 normal, more when accented
};

// One instrument line of the score.
struct Voice {
  std::string name;         // label from the voice line
  std::string instrument;   // flute, pluck, marimba, pad, bass, bell, strings, brass, harpsi, ocarina, kit
  double volume = 0.3;      // linear gain
  double pan = 0;           // -1 left .. 1 right
  double reverbSend = 0.3;  // share sent to the room
  std::vector<Note> notes;  // in order of start
};

// A parsed track.
struct Score {
  std::string title;        // from the title directive
  double tempo = 120;       // quarter notes per minute
  int beatsPerBar = 4;      // for bar checks
  double reverb = 0.25;     // room amount
  double lengthBeats = 0;   // loop length: the longest voice
  std::vector<Voice> voices;
};

// Parses score text; on failure returns false and sets `error` to
// "line N: what is wrong".
bool parseScore(const std::string& text, Score& score, std::string& error);

}  // namespace musicgen

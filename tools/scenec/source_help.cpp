/*
 * Holds the text that documents the scene source format and ends with a small complete example
 * source. The rules it states match the shown syntax code: the words to quote are the word-like
 * entries of the tokenizer's reserved list, "\xNN" is the escape that tokenizeLine decodes, "0x.."
 * is what parseInteger accepts, and "reals keep every bit" is the formatFloat and parseFloat round
 * trip. The 768 palette bytes match what the writer pads or cuts an 8-bit frame's palette to.
 */
#include "tools/scenec/scene_source.h"

namespace scenec {

// A raw string literal, so backslashes and quotes such as \xNN and "pic.svg" print exactly as
// typed, with no escape processing. The text must never contain the closing sequence of a right
// parenthesis followed by a double quote, or the literal would end early. Lines are indented with
// spaces so the column layout survives any tab width. The example uses the same records the
// compiler reads, so it can serve as a minimal source that exercises the scene, textures, sounds,
// figure, walls and zones records together.
const char kSourceFormatHelp[] = R"(SCENE SOURCE FORMAT

A source lists the records of a scene file in the order they are written. One
item per line; words are separated by spaces; '#' starts a comment. Names are
UTF-8 in the source and Windows-1250 in the file (at most 16 bytes); write a
name in double quotes when it has spaces or is a word of the format (and, or,
empty, never, when, chance, end), and \xNN for a byte of its own. Numbers are
decimal (0x.. for hexadecimal whole numbers); reals keep every bit. Labels
(texture sets, sounds, paths, states) exist only in the source; a plain number
in their place is an index written as it is.

File settings (optional, before the records):
  format plain | format packed [LEVEL]   stored plain (default) or zlib-packed
  reserved N                             reserved word of every record header
  magic HEX / endrecord none             for damaged files (written by --decompile)

Records:
  scene NAME WIDTH HEIGHT                header and scene variables
    var NAME VALUE
  end
  textures                               all texture sets, numbered in order
    set LABEL WIDTH HEIGHT [reserved=N]  every frame is WIDTH x HEIGHT pixels
      frame SLOT "pic.svg"               SVG or PNG, rasterised, transparency
                                         colour-keyed with soft edges
      frame SLOT exact "pic.png"         RGB pixels stored as they are
      frame SLOT indexed "pic.pal8"      768 palette bytes (B G R), then indices
    end
  end
  sounds
    sound LABEL "file.wav"               a RIFF WAVE file, stored whole
  end
  figure NAME WIDTH HEIGHT               one figure
    var NAME VALUE                       figure variables (x, y, rotate, ...)
    textures LABEL                       its texture set
    layer N                              drawing layer 0 .. 9
    path LABEL                           motion path
      anchor X Y TYPE VALUE              TYPE: auto, straight, given, given3
      handle X Y VALUE                   two handles between anchors
    end
    box LEFT TOP RIGHT BOTTOM            collision box, from the quad's top left
    initial STATE                        first state (default: the first one)
    state LABEL empty
    state LABEL animation FIRST LAST     frames FIRST .. LAST of the set
    state LABEL sound SOUND
    state LABEL pass                     pass-through
    state LABEL set VARIABLE VALUE       assignment
    state LABEL move PATH                follow a motion path
    state LABEL action "NAME ARG"        scripted action
      -> STATE                           default connection
      -> STATE chance N                  random connection (N in 0 .. 255)
      -> STATE when b_ugrás == 1         conditional connection; operators
      -> STATE when ZONE_A >= 1 and Kapcsolás == 1 or b_halál == 1
                                         == != < > <= >=; "and" binds within
                                         one of up to four "or" alternatives
      -> STATE never                     conditional with no conditions
  end
  walls                                  wall segments as polylines
    wall X1 Y1 X2 Y2 [X3 Y3 ...]
  end
  zones                                  trigger zones (each is also a scene
    zone NAME LEFT TOP RIGHT BOTTOM      variable counting who stands in it)
  end
  picture NAME X Y WIDTH HEIGHT [angle=RAD] [layer=N] [tint=R,G,B,A]
          [textures=LABEL] [mirror=none|lr|tb|both]
  creature NAME KIND X Y WIDTH HEIGHT [angle=RAD] [textures=LABEL]
  raw                                    bytes written as they are (hex)
    56454B00
  end
The end record is added after the last record.

Example:
  scene Demo 1600 1200
    var ZONE_A 0
  end
  textures
    set sky 256 256
      frame 0 "sky.svg"
    end
    set lamp 64 64
      frame 0 "lamp-off.png"
      frame 1 "lamp-on.png"
    end
  end
  sounds
    sound click "click.wav"
  end
  figure LAMP 64 64
    var x 300
    var y 500
    var rotate 0
    var rotatex 0
    var rotatey 0
    var mirror 0
    var collide 0
    textures lamp
    layer 5
    state off animation 0 0
      -> click when ZONE_A >= 1 and Kapcsolás == 1
      -> off
    state click sound click
      -> on
    state on animation 1 1
      -> on
  end
  walls
    wall 0 600 800 600 1600 500
  end
  zones
    zone ZONE_A 250 400 350 600
  end
)";

}  // namespace scenec

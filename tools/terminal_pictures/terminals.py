"""The eight terminals, each as Debian ships it: how to start one with a
command inside, sized to 80 x 25 and nothing else changed. The size is the
one setting we give: most open at 80 x 24, one row short of the screen."""
import shlex
from dataclasses import dataclass


@dataclass(frozen=True)
class Terminal:
    name: str
    program: str
    package: str
    size_options: tuple
    command_flag: str = "-e"          # "" when the command simply follows
    command_as_one_string: bool = False

    def command_line(self, argv):
        inside = [shlex.join(argv)] if self.command_as_one_string else list(argv)
        flag = [self.command_flag] if self.command_flag else []
        return [self.program, *self.size_options, *flag, *inside]


TERMINALS = (
    Terminal("xterm", "xterm", "xterm", ("-geometry", "80x25")),
    Terminal("rxvt-unicode", "urxvt", "rxvt-unicode", ("-geometry", "80x25")),
    Terminal("st", "st", "stterm", ("-g", "80x25")),
    Terminal("mlterm", "mlterm", "mlterm", ("--geometry=80x25",)),
    Terminal("lxterminal", "lxterminal", "lxterminal", ("--geometry=80x25", "--no-remote"),
             command_flag="--command", command_as_one_string=True),
    Terminal("kitty", "kitty", "kitty",
             ("-o", "initial_window_width=80c", "-o", "initial_window_height=25c"), command_flag=""),
    Terminal("alacritty", "alacritty", "alacritty",
             ("-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25")),
    Terminal("zutty", "zutty", "zutty", ("-geometry", "80x25")),
)

# What the pictures need besides the terminals.
HELPERS = (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick"),
           ("xwininfo", "x11-utils"))

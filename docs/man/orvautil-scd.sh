#!/bin/sh
# Writes the scdoc source of orvautil(1) to standard output from the help
# of the built orvautil, so the manual page names every command and option
# exactly as `orvautil help COMMAND` does. Usage: orvautil-scd.sh ORVAUTIL
set -eu
util="$1"
commands=$("$util" help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p; s/^  \([a-z][a-z-]*\)$/\1/p' | uniq)
version=$("$util" --version | sed 's/^orvautil //')

cat <<HEAD
orvautil(1) "orvautil $version"

# NAME

orvautil - maintenance of the Orvantis data files

# SYNOPSIS

*orvautil* _COMMAND_ [_ARGUMENT_ ...]

*orvautil help* [_COMMAND_]

*orvautil* *--version*

# DESCRIPTION

*orvautil* makes, inspects, loads, exports, imports and moves the record
files of an Orvantis data folder: the client file (.BTR) and the daily log,
their ASCII transfer files, CSV and vCard exchange with other tools, and
the move of a data folder's files to a PostgreSQL server. It runs in the
data folder (or is given paths to its files); the record files are those of
*DATABASE=* in *orvadev.dat*(5) when it names a server.

# COMMANDS

The list as *orvautil help* prints it:

\`\`\`
HEAD
"$util" help | sed 's/^/  /'
echo '```'
echo
for c in $commands; do
  echo "## $c"
  echo
  echo '```'
  "$util" help "$c" | sed 's/^/  /'
  echo '```'
  echo
done
cat <<'TAIL'
# EXIT STATUS

*0*
	Done.

*1*
	Failed; the reason is on standard error.

*2*
	A usage error: a command, argument or option orvautil does not take, or
	a value of the wrong kind.

*3*
	Done, with refusals: rows an import refused (listed in its report), or
	clients an undo left as they were.

# ENVIRONMENT

*ORVA_DEVICES*
	The device settings file (*DATABASE=*, *JOURNAL=*); see *orvadev.dat*(5).

*XDG_CONFIG_HOME*
	The station's own device settings are
	_$XDG_CONFIG_HOME/orvantis/ORVADEV.DAT_ (default _~/.config/orvantis_).

*ORVA_INSTALL*
	The installation data *setup* copies, when it is not beside the program
	(_bin/../share/orvantis_).

*ORVA_CLOCK*="_YYYY-MM-DD HH:MM:SS_"
	The clock of the run (the time stamps of imports and the change log).

*PGPASSWORD*, _~/.pgpass_
	The password of a PostgreSQL server; it never stands in *DATABASE=*.

Only the character type (*LC_CTYPE*) is taken from the locale: output to a
terminal is in its character set; files keep the client file's code page
unless an encoding is asked for.

# SEE ALSO

*orvantis*(1), *orva*(1), *orvadev.dat*(5)
TAIL

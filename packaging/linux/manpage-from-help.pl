#!/usr/bin/perl
# Writes the manual page of a command-line program from what its --help prints, so that
# the page and the help text can never differ.
#
#   manpage-from-help.pl --name NAME --summary TEXT --version V --date YYYY-MM-DD
#                        [--commands] [--see-also 'a(1), b(1)'] --output FILE -- PROGRAM
#
# The help text is read as blocks separated by empty lines:
#   "PROG - text" as the first line      the page's NAME line (else --summary)
#   "Usage:"/"Aufruf:" lines             SYNOPSIS (with more indented continuation lines)
#   "Exit status:"/"Exit codes:"/        EXIT STATUS, up to the end of its block; the page is
#   "Rückgabewerte:" lines               refused without one, so the exit codes cannot vanish
#   an unindented line ending in ':'     a subheading
#   "  TERM  text" (two or more spaces)  a tagged paragraph: option, command or value; lines
#                                        indented as deep as the text continue it
#   anything else                        filled text
# --commands: every entry of the overall help whose term starts with a lowercase word is
# tried as "PROGRAM WORD --help"; each that answers with exit status 0 gets a subsection of
# COMMANDS, without the blocks the overall help already gives (such as the exit codes).
use strict;
use warnings;
use Encode qw(decode);

binmode(STDERR, ':encoding(UTF-8)');

my %opt = (section => '1', manual => 'Quv4 tools', 'see-also' => '');
my @program;
while (@ARGV) {
  my $a = shift @ARGV;
  if ($a eq '--') { @program = @ARGV; last; }
  if ($a eq '--commands') { $opt{commands} = 1; next; }
  if ($a =~ /^--(name|summary|version|date|see-also|output|section|manual)$/) {
    die "manpage-from-help: $a needs a value\n" unless @ARGV;
    $opt{$1} = shift @ARGV;
    next;
  }
  die "manpage-from-help: unknown option $a\n";
}
for my $k (qw(name summary version date output)) {
  die "manpage-from-help: --$k is missing\n" unless defined $opt{$k};
}
die "manpage-from-help: no program given after --\n" unless @program;

# Runs the program with the given arguments; returns (exit status, text).
sub help_of {
  my @args = @_;
  local $ENV{LC_ALL} = 'C.UTF-8';
  local $ENV{QT_QPA_PLATFORM} = 'offscreen';
  open(my $fh, '-|', @program, @args) or die "manpage-from-help: cannot run $program[0]: $!\n";
  local $/;
  my $out = <$fh> // '';
  close $fh;
  my $status = $? == -1 ? 255 : ($? & 127 ? 128 + ($? & 127) : $? >> 8);
  $out = decode('UTF-8', $out);
  $out =~ s/\r//g;
  $out =~ s/\t/        /g;
  return ($status, $out);
}

# Splits a help text into blocks (lists of lines without their line ends).
sub blocks_of {
  my ($text) = @_;
  my @blocks = ([]);
  for my $line (split /\n/, $text) {
    $line =~ s/\s+$//;
    if ($line eq '') { push @blocks, [] if @{$blocks[-1]}; next; }
    push @{$blocks[-1]}, $line;
  }
  pop @blocks unless @{$blocks[-1]};
  return @blocks;
}

# Joins a wrapped line to what came before: a word broken after its hyphen
# ("IPv4-" + "Schnittstelle") is joined without a space.
sub joined {
  my ($before, $line) = @_;
  return $before =~ /\w-$/ && $line =~ /^\w/ ? "$before$line" : "$before $line";
}

sub normalised { my $t = join(' ', @_); $t =~ s/\s+/ /g; $t =~ s/^ | $//g; return $t; }

# roff text: backslashes, hyphens as minus signs (options are typed as they read), every
# character beyond ASCII as a named glyph so no encoding has to be guessed, and no line
# that could be taken for a request.
sub esc {
  my ($t) = @_;
  $t =~ s/\\/\\e/g;
  $t =~ s/-/\\-/g;
  $t =~ s/([^\x00-\x7f])/sprintf('\\[u%04X]', ord $1)/ge;
  $t =~ s/^([.'])/\\&$1/;
  return $t;
}

my $usage_re = qr/^(?:Usage|Aufruf):\s*(.*)$/;
my $exit_re = qr/^(?:Exit status|Exit codes|R\x{fc}ckgabewerte|Exit-Status):\s*(.*)$/i;

# Cuts a block into items: [usage, text], [exit, text], [heading, text], [para, text],
# [entry, term, text], [indented, text].
sub items_of {
  my (@lines) = @_;
  my @items;
  my $entry_col;    # column where the text of the current entry starts
  my $mode = '';    # 'usage', 'exit', 'para', 'entry', 'indented'
  for my $line (@lines) {
    my ($indent) = $line =~ /^( *)/;
    my $depth = length $indent;
    my $body = substr($line, $depth);
    if ($depth == 0) {
      if ($body =~ $usage_re) { push @items, ['usage', $1]; $mode = 'usage'; next; }
      if ($body =~ $exit_re) { push @items, ['exit', $1]; $mode = 'exit'; next; }
      if ($mode eq 'exit') { $items[-1][1] = joined($items[-1][1], $body); next; }
      if ($mode ne 'para' && $body =~ /:$/ && length($body) < 100) { push @items, ['heading', $body]; $mode = ''; next; }
      if ($mode eq 'para') { $items[-1][1] = joined($items[-1][1], $body); next; }
      push @items, ['para', $body]; $mode = 'para';
      next;
    }
    if ($mode eq 'usage') { $items[-1][1] = joined($items[-1][1], $body); next; }
    if ($mode eq 'entry' && $depth >= $entry_col - 1) { $items[-1][2] = joined($items[-1][2], $body); next; }
    if ($mode eq 'exit' && defined $entry_col && $depth >= $entry_col - 1 && $items[-1][1] =~ /\t[^\n]*$/) {
      $items[-1][1] = joined($items[-1][1], $body);
      next;
    }
    # The term ends at the widest gap of two or more spaces (entries such as
    # "A  B  C        text" name several things in one term).
    my ($gap_at, $gap_len) = (-1, 1);
    while ($body =~ /( {2,})/g) {
      if (length $1 > $gap_len) { $gap_len = length $1; $gap_at = pos($body) - $gap_len; }
    }
    if ($gap_at > 0) {
      my $term = substr($body, 0, $gap_at);
      my $text = substr($body, $gap_at + $gap_len);
      if ($mode eq 'exit') {
        $items[-1][1] .= "\n$term\t$text";
      } else {
        push @items, ['entry', $term, $text];
        $mode = 'entry';
      }
      $entry_col = $depth + $gap_at + $gap_len;
      next;
    }
    if ($mode eq 'exit') {
      # A continuation of the last exit code, or an indented line of its own.
      if ($items[-1][1] =~ /\t[^\n]*$/) { $items[-1][1] = joined($items[-1][1], $body); } else { $items[-1][1] .= "\n\t$body"; }
      next;
    }
    if ($mode eq 'indented') { $items[-1][1] = joined($items[-1][1], $body); next; }
    push @items, ['indented', $body]; $mode = 'indented';
  }
  return @items;
}

# roff for items; headings as .SS (top level) or as bold lead-ins (inside a command).
sub roff_of {
  my ($heading_macro, @items) = @_;
  my $out = '';
  my $in_list = 0;
  for my $it (@items) {
    my ($kind, @v) = @$it;
    if ($kind eq 'heading') {
      $out .= $heading_macro eq 'SS' ? ".SS\n" . esc($v[0]) . "\n" : ".PP\n.B\n" . esc($v[0]) . "\n";
    } elsif ($kind eq 'para') {
      $out .= ".PP\n" . esc($v[0]) . "\n";
    } elsif ($kind eq 'indented') {
      $out .= ".IP\n" . esc($v[0]) . "\n";
    } elsif ($kind eq 'entry') {
      $out .= ".TP\n.B\n" . esc($v[0]) . "\n" . esc($v[1]) . "\n";
    } elsif ($kind eq 'usage') {
      $out .= ".PP\n.B\n" . esc($v[0]) . "\n";
    } elsif ($kind eq 'exit') {
      $out .= exit_roff($v[0]);
    }
  }
  return $out;
}

# The exit status text: a lead-in sentence and/or "CODE<tab>text" lines.
sub exit_roff {
  my ($text) = @_;
  my $out = '';
  for my $line (split /\n/, $text) {
    next if $line eq '';
    if ($line =~ /^([^\t]*)\t(.*)$/ && $1 ne '') {
      $out .= ".TP\n.B\n" . esc($1) . "\n" . esc($2) . "\n";
    } else {
      $line =~ s/^\t//;
      $out .= ".PP\n" . esc($line) . "\n";
    }
  }
  return $out;
}

my ($status, $help) = help_of('--help');
die "manpage-from-help: '$program[0] --help' ended with exit status $status\n" if $status != 0;
my @blocks = blocks_of($help);
die "manpage-from-help: '$program[0] --help' printed nothing\n" unless @blocks;

my $summary = $opt{summary};
my $name = $opt{name};
if ($blocks[0][0] =~ /^\Q$name\E\s+-\s+(.+)$/) {
  $summary = $1;
  shift @{$blocks[0]};
  shift @blocks unless @{$blocks[0]};
}

my @main_items = map { items_of(@$_) } @blocks;
my @synopsis = map { $_->[1] } grep { $_->[0] eq 'usage' } @main_items;
my @exit = grep { $_->[0] eq 'exit' } @main_items;
die "manpage-from-help: '$program[0] --help' gives no exit status (\"Exit status:\" or \"R\x{fc}ckgabewerte:\")\n"
  unless @exit;
my @description = grep { $_->[0] ne 'usage' && $_->[0] ne 'exit' } @main_items;

my $commands = '';
if ($opt{commands}) {
  my %known = map { (normalised(@$_) => 1) } @blocks;
  my %seen;
  for my $it (@description) {
    next unless $it->[0] eq 'entry';
    my ($word) = $it->[1] =~ /^([a-z][a-z0-9-]*)(?:\s|$)/;
    next if !defined $word || $seen{$word}++;
    my ($st, $text) = help_of($word, '--help');
    next if $st != 0 || $text !~ /\S/;
    my @own = grep { !$known{normalised(@$_)} } blocks_of($text);
    my @items = map { items_of(@$_) } @own;
    my @usage = grep { $_->[0] eq 'usage' } @items;
    $commands .= ".SS\n" . esc("$name $word") . "\n";
    $commands .= join('', map { ".PP\n.B\n" . esc($_->[1]) . "\n" } @usage);
    $commands .= roff_of('B', grep { $_->[0] ne 'usage' } @items);
  }
  die "manpage-from-help: --commands given, but no command of '$program[0] --help' answers '--help'\n"
    if $commands eq '';
}

my $page = '';
$page .= ".\\\" Written by manpage-from-help.pl from the output of \"$name --help\"; do not edit.\n";
$page .= ".TH " . esc(uc $name) . " $opt{section} \"$opt{date}\" \"" . esc("quv4-tools $opt{version}")
       . "\" \"" . esc($opt{manual}) . "\"\n";
$page .= ".SH NAME\n" . esc($name) . " \\- " . esc($summary) . "\n";
if (@synopsis) {
  $page .= ".SH SYNOPSIS\n";
  $page .= join(".br\n", map { /^(\S+)(.*)$/ ? "\\fB" . esc($1) . "\\fR" . esc($2) . "\n" : '' } @synopsis);
}
$page .= ".SH DESCRIPTION\n" . roff_of('SS', @description);
$page .= ".SH COMMANDS\n$commands" if $commands ne '';
$page .= ".SH EXIT STATUS\n" . join('', map { exit_roff($_->[1]) } @exit);
if ($opt{'see-also'} ne '') {
  my @refs = split /\s*,\s*/, $opt{'see-also'};
  my @lines = map { /^(.+)\((\w+)\)$/ ? ".BR " . esc($1) . " ($2)" : esc($_) } @refs;
  $_ .= ',' for @lines[0 .. $#lines - 1];
  $page .= ".SH SEE ALSO\n" . join("\n", @lines) . "\n";
}

open(my $out, '>', $opt{output}) or die "manpage-from-help: cannot write $opt{output}: $!\n";
print $out $page;
close $out or die "manpage-from-help: cannot write $opt{output}: $!\n";

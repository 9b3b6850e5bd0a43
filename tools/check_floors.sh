#!/usr/bin/env bash
# Fails when a floor reaches up to a higher one, by an include or by a link.
# The floors, bottom up, are the GRINVALE_FLOORS list of src/CMakeLists.txt;
# each folder src/<floor>/ may include its own headers and those of the
# floors below it, and its targets may link only targets of those floors.
#
# Includes: quoted and angle-bracket ones alike, found the way the compiler
# finds them (a quoted name beside the including file first, then under
# src/), with "." and ".." folded, so "output/../editor/Unit1.h" is the
# editor's header. A form (ui_<Name>.h from resources/forms/<Name>.ui) counts
# with the headers of the custom widgets it names. The imaging floor includes
# no Qt header at all.
#
# Links: every target_link_libraries, add_dependencies and
# target_include_directories call in src/CMakeLists.txt and in the floors'
# own CMakeLists.txt files. The call's target belongs to the floor whose
# folder defines it (grinvale_<floor> to that floor, grinvale_docwidgets to
# documents, grinvale_gui to the editor); in a floor's file, a target not
# named literally is that floor's. A call may name no target of a higher
# floor and no path into a higher floor's folder.
#
# ROOT (default: the checkout holding this script) is the tree checked.
set -euo pipefail
cd "${ROOT:-$(dirname "$0")/..}"

read -r -a floors < <(sed -n 's/^ *set(GRINVALE_FLOORS \(.*\))/\1/p' src/CMakeLists.txt)
if (( ${#floors[@]} == 0 )); then
  echo "check_floors: no GRINVALE_FLOORS list in src/CMakeLists.txt" >&2
  exit 2
fi
declare -A rank
for i in "${!floors[@]}"; do rank[${floors[$i]}]=$i; done

# fold PATH: sets $folded to PATH without "." and ".." parts; empty when
# ".." climbs out of the checkout.
fold() {
  local part
  local -a parts=() kept=()
  IFS=/ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      . | "") ;;
      ..)
        if ((${#kept[@]} == 0)); then
          folded=
          return
        fi
        unset 'kept[-1]'
        ;;
      *) kept+=("$part") ;;
    esac
  done
  local IFS=/
  folded="${kept[*]}"
}

# floor_of HEADER DIR QUOTED: sets $to to the floor of the file an include
# names, or to nothing when it is not one of ours (a system, third-party or
# generated header). DIR is the including file's folder, relative to the
# checkout; QUOTED is 1 for a quoted include.
floor_of() {
  local header=$1 dir=$2 quoted=$3 base
  local -a bases=(src)
  [[ $quoted == 1 ]] && bases=("$dir" src)
  to=
  for base in "${bases[@]}"; do
    fold "$base/$header"
    [[ -n $folded && -e $folded ]] || continue
    if [[ $folded =~ ^src/([^/]+)/ && -n ${rank[${BASH_REMATCH[1]}]+x} ]]; then
      to=${BASH_REMATCH[1]}
    fi
    return 0
  done
  return 0
}

failures=0
report() {
  echo "$1" >&2
  failures=$((failures + 1))
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">]'
for floor in "${floors[@]}"; do
  [[ -d src/$floor ]] || continue
  while IFS=: read -r file line text; do
    dir=${file%/*}
    [[ $text =~ $include_re ]] || continue
    quoted=0
    [[ ${BASH_REMATCH[1]} == '"' ]] && quoted=1
    header=${BASH_REMATCH[2]}
    if [[ $floor == imaging && $quoted == 0 && $header == Q* ]]; then
      report "$file:$line: includes a Qt header (imaging uses no Qt)"
      continue
    fi
    headers=("$header")
    if [[ $header =~ ^ui_(.+)\.h$ && -e resources/forms/${BASH_REMATCH[1]}.ui ]]; then
      mapfile -t headers < <(sed -n 's/.*<header[^>]*>\([^<]*\)<\/header>.*/\1/p' \
        "resources/forms/${BASH_REMATCH[1]}.ui")
      dir=src
    fi
    for h in "${headers[@]}"; do
      floor_of "$h" "$dir" "$quoted"
      if [[ -n $to ]] && (( rank[$to] > rank[$floor] )); then
        report "$file:$line: includes $h ($to is above $floor)"
      fi
    done
  done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' "src/$floor" | sort || true)
done

# The links: one line "file<TAB>line<TAB>problem" per call that reaches up.
cmake_files=(src/CMakeLists.txt)
for floor in "${floors[@]}"; do
  [[ -f src/$floor/CMakeLists.txt ]] && cmake_files+=("src/$floor/CMakeLists.txt")
done
while IFS=$'\t' read -r file line problem; do
  report "$file:$line: $problem"
done < <(FLOORS="${floors[*]}" perl -e '
  my @floors = split " ", $ENV{FLOORS};
  my %rank; @rank{@floors} = 0 .. $#floors;
  my %owner = (grinvale_docwidgets => "documents", grinvale_gui => "editor");
  $owner{"grinvale_$_"} = $_ for @floors;
  my (%text, %floor_of_file);
  for my $file (@ARGV) {
    open my $in, "<", $file or die "$file: $!";
    local $/; my $t = <$in>;
    $t =~ s/#[^\n]*//g;            # comments out, line count kept
    $text{$file} = $t;
    $floor_of_file{$file} = $file =~ m{^src/([^/]+)/CMakeLists\.txt$} ? $1 : undef;
    if (defined $floor_of_file{$file}) {
      $owner{$1} //= $floor_of_file{$file} while $t =~ /\badd_(?:library|executable)\s*\(\s*([\w.-]+)/g;
    }
  }
  for my $file (@ARGV) {
    my $t = $text{$file};
    while ($t =~ /\b(target_link_libraries|add_dependencies|target_include_directories)\s*\(([^()]*)\)/g) {
      my ($call, $args) = ($1, $2);
      my $line = 1 + (substr($t, 0, $-[0]) =~ tr/\n//);
      my @words = split " ", $args;
      my $target = shift @words // next;
      my $floor = $owner{$target} // $floor_of_file{$file};
      next unless defined $floor;
      for my $w (@words) {
        my $up;
        if (defined $owner{$w} && $rank{$owner{$w}} > $rank{$floor}) {
          $up = $owner{$w};
        } else {
          for my $f (@floors) {
            $up = $f if $rank{$f} > $rank{$floor} && $w =~ m{(?:^|/)(?:src/|\.\./)\Q$f\E(?:/|$)};
          }
        }
        print "$file\t$line\t$call($target) names $w ($up is above $floor)\n" if defined $up;
      }
    }
  }
' "${cmake_files[@]}")

if (( failures > 0 )); then
  echo "check_floors: $failures include(s) or link(s) run up a floor (order: ${floors[*]})" >&2
  exit 1
fi
echo "check_floors: every include and link keeps to its floor (${floors[*]})"

/* The least that reading an ETS group-address export takes: the whole file read at once,
 * then split into its rows and quoted cells (doubled quotes inside a cell undone, CR LF
 * line ends), each address cell read as main/middle/sub. Also writes the export the
 * benchmark reads: CSV 1/1 with header, every address of main groups 0-15 (16 x 8 x 256
 * rows) under its main and middle group rows; the addresses of main group 3 that the
 * unit's fields take are named as quvctl ets export names them ("Saal Kanal 1 Schalten 1").
 *
 *   ets_baseline write FILE     writes the export
 *   ets_baseline read FILE      reads it; prints "rows=N cells=N addresses=N"
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *const kinds[] = {"Schalten", "Dimmen", "Wert", "Status 1 Bit", "Status 1 Byte"};
static const char *const types[] = {"DPST-1-1", "DPST-3-7", "DPST-5-1", "DPST-1-1", "DPST-5-1"};

/* The unit's field of an address in main group 3: middle = channel - 1, sub = kind * 10 + number. */
static int unit_field(int middle, int sub, int *kind, int *number)
{
    if (middle > 3)
        return 0;
    *kind = sub / 10;
    *number = sub % 10;
    if (*kind > 4 || *number < 1)
        return 0;
    return *kind < 3 ? *number <= 5 : *number == 1;
}

static int write_export(const char *path)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return 1;
    fputs("\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\",\"DatapointType\",\"Security\"\r\n", f);
    for (int main = 0; main < 16; ++main) {
        fprintf(f, "\"Haus %d\",\"%d/-/-\",\"\",\"\",\"\",\"\",\"Auto\"\r\n", main, main);
        for (int middle = 0; middle < 8; ++middle) {
            fprintf(f, "\"Haus %d Teil %d\",\"%d/%d/-\",\"\",\"\",\"\",\"\",\"Auto\"\r\n", main, middle, main, middle);
            for (int sub = 0; sub < 256; ++sub) {
                int kind, number;
                if (main == 3 && unit_field(middle, sub, &kind, &number)) {
                    if (kind < 3)
                        fprintf(f, "\"Saal Kanal %d %s %d\"", middle + 1, kinds[kind], number);
                    else
                        fprintf(f, "\"Saal Kanal %d %s\"", middle + 1, kinds[kind]);
                    fprintf(f, ",\"%d/%d/%d\",\"\",\"\",\"\",\"%s\",\"Auto\"\r\n", main, middle, sub, types[kind]);
                } else {
                    fprintf(f, "\"Licht %d.%d.%d Flur\",\"%d/%d/%d\",\"\",\"\",\"Leuchte\",\"DPST-1-1\",\"Auto\"\r\n", main,
                            middle, sub, main, middle, sub);
                }
            }
        }
    }
    return fclose(f) != 0;
}

static int read_export(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = malloc((size_t)size + 1);
    char *cell = malloc((size_t)size + 1);
    if (!text || !cell || fread(text, 1, (size_t)size, f) != (size_t)size)
        return 1;
    fclose(f);
    long rows = 0, cells = 0, addresses = 0, sum = 0;
    int column = 0;
    for (long i = 0; i < size;) {
        size_t n = 0;
        if (text[i] == '"') {
            for (++i; i < size; ++i) {
                if (text[i] == '"') {
                    if (i + 1 < size && text[i + 1] == '"') {
                        cell[n++] = '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell[n++] = text[i];
            }
        } else {
            while (i < size && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                cell[n++] = text[i++];
        }
        cell[n] = 0;
        ++cells;
        if (column == 1) {
            int a, b, c;
            if (sscanf(cell, "%d/%d/%d", &a, &b, &c) == 3) {
                ++addresses;
                sum += a + b + c;
            }
        }
        if (i < size && text[i] == ',') {
            ++i;
            ++column;
            continue;
        }
        if (i < size && text[i] == '\r')
            ++i;
        if (i < size && text[i] == '\n')
            ++i;
        ++rows;
        column = 0;
    }
    printf("rows=%ld cells=%ld addresses=%ld check=%ld\n", rows, cells, addresses, sum);
    free(text);
    free(cell);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "write") == 0)
        return write_export(argv[2]);
    if (argc == 3 && strcmp(argv[1], "read") == 0)
        return read_export(argv[2]);
    fprintf(stderr, "usage: ets_baseline write|read FILE\n");
    return 2;
}

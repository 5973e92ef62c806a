// Rows the card compositions share: rows that split the height below the header between them,
// and numbered rows ruled off one from the next.
import type { CSSProperties, ReactNode } from 'react';
import type { CardPalette, CardSection } from '../vocabulary';
import { lineClamp, twoDigits } from './cardCss';

/** Five rows or more are crowded: smaller gaps, and bodies cut a line earlier. */
export const crowdedRows = (count: number): boolean => count >= 5;

/** Rows sharing the height left below the header; each is cut to its share. */
export function SharedHeightRows({
  count,
  gap,
  marginTop,
  style,
  children,
}: {
  count: number;
  gap: number;
  marginTop: number;
  style?: CSSProperties;
  children: ReactNode;
}) {
  return (
    <div
      data-card-sections=""
      style={{
        width: '88%',
        ...style,
        alignSelf: 'stretch',
        display: 'grid',
        gridTemplateRows: 'repeat(' + Math.max(count, 1) + ', minmax(0, 1fr))',
        gap,
        marginTop,
        overflow: 'hidden',
      }}
    >
      {children}
    </div>
  );
}

/** A shared-height row's body: three lines, two when the rows are crowded. */
export function ClampedBody({ text, palette, fontSize, marginTop, crowded }: {
  text: string;
  palette: CardPalette;
  fontSize: number;
  marginTop: number;
  crowded: boolean;
}) {
  return (
    <p data-card-body="" style={{ marginTop, color: palette.muted, fontSize, lineHeight: 1.55, ...lineClamp(crowded ? 2 : 3) }}>
      {text}
    </p>
  );
}

/** How a composition draws its numbered rows. */
export interface NumberedRowLook {
  numberWidth: number;
  numberSize: number;
  gap: number;
  padding: string;
  rule: string;
  heading: CSSProperties;
  bodySize: number;
  bodyLineHeight: number;
}

/** A row led by its two-digit number, with a rule below it. */
export function NumberedRow({ index, section, palette, look }: { index: number; section: CardSection; palette: CardPalette; look: NumberedRowLook }) {
  return (
    <section
      data-card-section=""
      style={{
        display: 'grid',
        gridTemplateColumns: look.numberWidth + 'px 1fr',
        gap: look.gap,
        padding: look.padding,
        borderBottom: look.rule,
      }}
    >
      <span style={{ color: palette.accent, fontSize: look.numberSize }}>{twoDigits(index + 1)}</span>
      <div>
        <h3 style={look.heading}>{section.heading}</h3>
        <p style={{ marginTop: 8, color: palette.muted, fontSize: look.bodySize, lineHeight: look.bodyLineHeight }}>{section.body}</p>
      </div>
    </section>
  );
}
